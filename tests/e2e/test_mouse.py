"""Every dialog answered with a mouse alone, on the real launcher through real clicks: a
setting's picker (a click on a choice stores it; beside the picker or a right-click closes it),
the yes/no question before installing again (No, beside it, a right-click, then Yes), the stop
question over a running installation, the result message's OK, and the package browser (the
mouse over a row highlights it, a click chooses it, "Other location…" opens the system's
dialog)."""
import getpass
import os
import subprocess
import time
import unittest
from pathlib import Path

from harness import (ENV, ReleaseCase, Launcher, add_installer, installer_args, make_release, ocr_squeezed,
                     squeezed, wait_for, windows_named, xdotool)

PREFIX = Path(ENV["WINEPREFIX"])
DOWNLOADS = PREFIX / "drive_c" / "users" / getpass.getuser() / "Downloads"

# Places of the 1280 x 720 layout: the tabs' row, the selected row, the row below it, the
# buttons of a dialog, and a point beside every panel.
TAB_Y = 200
SELECTED_ROW = (600, 340)
NEXT_ROW = (600, 420)
YES, NO, OK = (430, 466), (646, 466), (430, 466)
BESIDE = (100, 650)


def tab_x(index, current):
    return 330 + 160 * (index - current)


def browser_row(rows, k):
    """The middle of row k of a browser of that many packages; k = rows is Other location."""
    top = max(360 - (66 + 50 * rows + 12 + 40 + 30) / 2, 80)
    return 980, top + 66 + 50 * k + (12 + 15 if k == rows else 20)


def picker_row(n, k):
    """The middle of row k of a picker of n choices."""
    top = max(360 - (96 + 40 * n) / 2, 80)
    return 980, top + 66 + 40 * k + 15


class Mouse(ReleaseCase):
    def start(self):
        self.launcher = Launcher(self.release).start()
        self.launcher.wait_window()
        time.sleep(1.0)

    def right_click(self, x, y, delay=0.5):
        px, py = self.launcher.to_pixels(x, y)
        xdotool("mousemove", "--window", self.launcher.wid, px, py, check=True)
        xdotool("click", "--window", self.launcher.wid, 3, check=True)
        time.sleep(delay)

    def move(self, x, y, delay=0.5):
        px, py = self.launcher.to_pixels(x, y)
        xdotool("mousemove", "--window", self.launcher.wid, px, py, check=True)
        time.sleep(delay)

    def screen(self, name):
        return ocr_squeezed(self.launcher.screenshot(name, settle=1.0))

    def test_a_choice_is_stored_by_a_click_and_the_picker_closes_beside_it_or_by_a_right_click(self):
        self.release = make_release()
        self.start()
        launcher = self.launcher
        # a game not yet installed opens on Installation, the fourth tab; Settings, the second, is
        # two to its left, past the canvas's side: DLC's tab first, then Settings' beside it
        launcher.click(tab_x(2, 3), TAB_Y, delay=1.5)
        launcher.click(tab_x(1, 2), TAB_Y, delay=1.5)
        launcher.click(*SELECTED_ROW, delay=1.0)  # Screen, selected: opens its picker
        self.assertIn("Fullscreen", self.screen("mouse_picker"))
        launcher.click(*picker_row(2, 1))
        wait_for(lambda: self.release.ini().get("Display", "Mode", fallback="") == "fullscreen", timeout=10,
                 what="Mode=fullscreen in config.ini")
        before = self.release.read("config.ini")
        for how in ("beside", "right-click"):
            launcher.click(*SELECTED_ROW, delay=1.0)
            self.assertIn("Windowed", self.screen("mouse_picker_again"), "the picker is open")
            if how == "beside":
                launcher.click(*BESIDE)
            else:
                self.right_click(*picker_row(2, 0))
            self.assertNotIn("Windowed", self.screen("mouse_picker_closed_" + how.replace("-", "_")), how)
            self.assertEqual(self.release.read("config.ini"), before, "nothing stored on " + how)

    def test_the_questions_and_the_message_of_an_installation_are_answered_with_clicks(self):
        self.release = make_release(installed=True)
        add_installer(self.release, "say @step 1 2 build Building the game\nsleep 120000\n")
        self.start()
        launcher = self.launcher
        # an installed game opens on Game; Installation is the fourth tab, Install its second row
        launcher.click(tab_x(3, 0), TAB_Y, delay=1.5)
        launcher.click(*NEXT_ROW, delay=1.5)
        for answer in (NO, BESIDE, "right-click"):
            launcher.click(*SELECTED_ROW, delay=1.0)
            self.assertIn(squeezed("Install again?"), self.screen("mouse_install_again"))
            if answer == "right-click":
                self.right_click(*YES)
            else:
                launcher.click(*answer)
            self.assertNotIn(squeezed("Install again?"), self.screen("mouse_no"), answer)
            self.assertIsNone(installer_args(self.release), "%s starts nothing" % (answer,))
        launcher.click(*SELECTED_ROW, delay=1.0)
        launcher.click(*YES)
        wait_for(lambda: installer_args(self.release), timeout=30, what="the installer to start")
        self.assertIn(squeezed("Building the game"), self.screen("mouse_installing"))

        # the install screen has no buttons: a right-click is Back, which asks to stop
        self.right_click(640, 360)
        self.assertIn(squeezed("Stop installing?"), self.screen("mouse_stop_question"))
        launcher.click(*YES)
        text = wait_for(lambda: (lambda t: t if squeezed("Installation stopped") in t else None)(
            self.screen("mouse_stopped")), timeout=30, what="the result message")
        self.assertIn("OK", text)
        launcher.click(*OK)
        self.assertNotIn(squeezed("Installation stopped"), self.screen("mouse_after_ok"))

    def test_the_browser_follows_the_mouse_a_click_chooses_and_other_location_opens_the_system_dialog(self):
        self.release = make_release()
        self.placed = []
        for i, age in enumerate((0, 3600)):
            p = DOWNLOADS / "mouse-test" / ("Duskmarrow mouse %d.pkg" % i)
            p.parent.mkdir(parents=True, exist_ok=True)
            p.write_bytes(b"PKG")
            t = time.time() - age
            os.utime(p, (t, t))
            self.placed.append(p)
        self.addCleanup(lambda: [p.unlink() for p in self.placed if p.exists()])
        self.start()
        launcher = self.launcher
        launcher.click(*SELECTED_ROW, delay=1.0)  # Game package: the browser
        text = self.screen("mouse_browser")
        self.assertIn(squeezed("mouse 1.pkg"), text)
        self.assertIn(squeezed("PSN package (.pkg)"), text)
        second = browser_row(2, 1)
        self.move(*second)
        launcher.key("Return")  # the row the mouse is over, not the newest
        stored = wait_for(lambda: self.release.ini("launcher.ini").get("Paths", "Package", fallback=None),
                          timeout=10, what="the package in launcher.ini")
        self.assertTrue(stored.endswith("Duskmarrow mouse 1.pkg"), stored)

        launcher.click(*SELECTED_ROW, delay=1.5)
        launcher.click(*browser_row(2, 0))
        wait_for(lambda: self.release.ini("launcher.ini").get("Paths", "Package", fallback="").endswith(
            "mouse 0.pkg"), timeout=10, what="a click to choose the row")
        launcher.click(*SELECTED_ROW, delay=1.5)
        launcher.click(*browser_row(2, 2))  # Other location…
        dialog = wait_for(lambda: windows_named("Choose the game's PSN package (.pkg)"), timeout=30,
                          what="the system's file dialog")
        subprocess.run(["xdotool", "key", "--window", str(dialog[0]), "Escape"], env=ENV)
        wait_for(lambda: not windows_named("Choose the game's PSN package (.pkg)"), timeout=30,
                 what="the dialog to close")
        self.assertTrue(launcher.running())
        launcher.click(*SELECTED_ROW, delay=1.5)
        self.right_click(*second)
        self.assertNotIn(squeezed("PSN package (.pkg)"), self.screen("mouse_browser_closed"), "a right-click closes it")


if __name__ == "__main__":
    unittest.main()
