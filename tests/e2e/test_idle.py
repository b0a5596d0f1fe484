"""The real launcher at rest: with the bounds shortened (DUSK_IDLE_AFTER_MS), the ribbons move
in use, stand still once the menu rests, the install screen still shows the installer's next
step while it rests, and one move of the mouse sets the ribbons moving again. What the ribbons
do is read from screenshots of a strip beside the install panel that they cross."""
import subprocess
import time
import unittest

from harness import (TOOLS, ReleaseCase, Launcher, add_installer, geometry, make_release, read_screen, run_windows,
                     wait_for, xdotool)

SLOW_MS, REST_MS = 2000, 8000
# beside the install panel (190 to 1090), where the ribbons run and nothing else is drawn
RIBBON_STRIP = (0, 400, 180, 700)
SCENARIO = "say @step 1 3 build Building the game\nsleep 15000\nsay @step 2 3 link Linking the game\nsleep 600000\n"


class Rest(ReleaseCase):
    def strip(self, name):
        """The strip's pixels in a screenshot."""
        png = self.launcher.screenshot(name, settle=0)
        x0, y0, x1, y1 = RIBBON_STRIP
        return subprocess.run(["convert", str(png), "-crop", "%dx%d+%d+%d" % (x1 - x0, y1 - y0, x0, y0), "+repage",
                               "-depth", "8", "rgb:-"], capture_output=True, check=True).stdout

    def ribbons_move(self, name, apart=1.0):
        first = self.strip(name + "_a")
        time.sleep(apart)
        return self.strip(name + "_b") != first

    def log(self):
        return self.release.read("launcher.log").decode("utf-8", "replace")

    def paces(self):
        return [line.split("menu pace: ", 1)[1].split(",")[0] for line in self.log().splitlines()
                if "menu pace: " in line]

    def test_the_ribbons_stand_at_rest_the_screen_still_follows_the_installer_and_the_mouse_wakes_it(self):
        self.release = make_release(installed=True)
        add_installer(self.release, SCENARIO)
        self.launcher = Launcher(self.release, env={"DUSK_IDLE_AFTER_MS": "%d,%d" % (SLOW_MS, REST_MS)}).start()
        self.launcher.wait_window()
        # the first window may fit the display; the strip is a place of a 1280 x 720 window
        run_windows(TOOLS / "resize_window.exe", "DuskLauncher", 1280, 720)
        wait_for(lambda: geometry(self.launcher.wid)[2:] == (1280, 720), timeout=10, what="a 1280 x 720 window")
        # Installation, Install, "Install again?", Yes
        self.launcher.key("Right", "Right", "Right", "Down", "Return", "Return")
        self.assertTrue(self.ribbons_move("idle_in_use", apart=0.5), "the ribbons move in use")
        wait_for(lambda: "Step 1 of 3" in read_screen(self.launcher, "idle_step_1"), timeout=30, what="step 1")

        wait_for(lambda: self.paces()[-1:] == ["rest (draws on a change)"], timeout=30, what="the menu to rest")
        self.assertFalse(self.ribbons_move("idle_at_rest"), "the ribbons stand at rest")
        wait_for(lambda: "Step 2 of 3" in read_screen(self.launcher, "idle_step_2"), timeout=30,
                 what="the next step drawn at rest")
        self.assertEqual(self.paces()[-1], "rest (draws on a change)", "the installer's step is no input")
        self.assertFalse(self.ribbons_move("idle_still_at_rest"), "still standing after drawing the step")

        rests = len(self.paces())
        x, y = self.launcher.to_pixels(640, 660)
        xdotool("mousemove", "--window", self.launcher.wid, x, y, check=True)
        self.assertTrue(self.ribbons_move("idle_woken", apart=0.5), "the ribbons move again")
        self.assertEqual(self.paces()[rests:rests + 1], ["full rate"], "the move ended the rest")


if __name__ == "__main__":
    unittest.main()
