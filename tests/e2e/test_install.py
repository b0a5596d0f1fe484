"""An installation on the real launcher, with the interpreter stand-in playing the installer:
the chosen package reaches it, the progress panel shows during a step, the result comes up
at the end, and stopping, quitting or a dying launcher ends the installer and its child."""
import time
import unittest

from harness import (ReleaseCase, Launcher, add_installer, close_launcher, installer_args, make_release, ocr, ocr_area,
                     processes_under, wait_for)

SCENARIO = """\
say Checking the package
say @step 1 2 extract Extracting the package
ramp 28 536870912
say @step 2 2 build Building the game
say cc -O2 -c ppu_recompiled_0001.cpp
ramp 2 400
install
exit 0
"""

HOLDS_ON = """\
say @step 1 3 firmware Fetching the firmware
child 300000
sleep 300000
"""


def installers(release):
    return [p for p in processes_under(release) if "python.exe" in p.lower()]


class Install(ReleaseCase):
    def setUp(self):
        self.release = make_release()
        self.pkg = self.release.write("packages/Duskmarrow (USA).pkg", b"PKG")
        self.release.write("launcher.ini", "[Paths]\r\nPackage=%s\r\n" % self.release.win("packages/Duskmarrow (USA).pkg"))
        self.launcher = None

    def start_install(self, scenario):
        add_installer(self.release, scenario)
        self.launcher = Launcher(self.release).start()
        self.launcher.wait_window()
        time.sleep(1.0)
        # a game not yet installed opens on Installation: Game package, then Install
        self.launcher.key("Down", "Return")
        return wait_for(lambda: installer_args(self.release), timeout=30, what="the installer to start")

    def test_an_installation_shows_its_progress_and_ends_ready_to_play(self):
        args = self.start_install(SCENARIO)
        self.assertEqual(args[1:], ["-u", self.release.win("tools/install.py"),
                                    "--pkg=" + self.release.win("packages/Duskmarrow (USA).pkg")])
        self.assertEqual(args[0], self.release.win("python/python.exe"))
        time.sleep(23)  # past the 20 s after which the estimate shows
        shot = self.launcher.screenshot("install_progress")
        text = ocr(shot)
        self.assertIn("Installing Duskmarrow", text)
        self.assertIn("Step 1 of 2", text)
        self.assertIn("MB of 512 MB", text)
        self.assertIn("minutes left", text)
        # the log rows, in the layout's units (the window is 1280 x 720)
        self.assertIn("Checking the package", ocr_area(shot, 220, 376, 840, 110))
        wait_for(lambda: self.release.exists("game/install_state.json"), timeout=60, what="the installer's end")
        wait_for(lambda: not installers(self.release), timeout=30, what="the installer to exit")
        time.sleep(1.5)
        text = ocr(self.launcher.screenshot("install_ready"))
        self.assertIn("Ready to play", text)
        self.assertTrue(self.release.exists("build-mingw/DuskCellforge.exe"))

    def test_yes_to_stop_ends_the_installer_and_its_child_and_tells_why(self):
        self.start_install(HOLDS_ON)
        wait_for(lambda: self.release.exists("python/child.pid"), timeout=30, what="the installer's child")
        self.assertEqual(len(installers(self.release)), 2)
        self.launcher.key("Escape")
        self.assertIn("Stop installing?", ocr(self.launcher.screenshot("install_stop_question")))
        self.launcher.key("Return")
        wait_for(lambda: not installers(self.release), timeout=30, what="the installer and its child to end")
        time.sleep(1.5)
        text = ocr(self.launcher.screenshot("install_stopped"))
        self.assertIn("Installation stopped", text)
        self.assertIn("Setting up the game failed.", text)
        self.assertTrue(self.launcher.running())

    def test_quitting_while_installing_asks_then_ends_the_installer_its_child_and_the_launcher(self):
        self.start_install(HOLDS_ON)
        wait_for(lambda: self.release.exists("python/child.pid"), timeout=30, what="the installer's child")
        self.launcher.key("alt+F4")  # the window's close request
        self.assertIn("Stop installing and quit?", ocr(self.launcher.screenshot("install_quit_question")))
        self.launcher.key("Return")
        self.assertEqual(self.launcher.wait_exit(timeout=30), 0)
        wait_for(lambda: not installers(self.release), timeout=30, what="the installer and its child to end")

    def test_a_launcher_that_dies_takes_the_installer_and_its_child_with_it(self):
        self.start_install(HOLDS_ON)
        wait_for(lambda: self.release.exists("python/child.pid"), timeout=30, what="the installer's child")
        self.assertEqual(len(installers(self.release)), 2)
        self.launcher.kill()
        wait_for(lambda: not installers(self.release), timeout=30, what="the job to end the installer")


if __name__ == "__main__":
    unittest.main()
