"""The shell on the real executable: the window opens, one instance only, the leftover
executable of an update goes, and Quit ends the process in order."""
import time
import unittest

from harness import (Launcher, close_launcher, geometry, make_release, wait_for, windows_named, WINDOW_TITLE,
                     pixel)


class Shell(unittest.TestCase):
    def setUp(self):
        self.release = make_release()
        self.launcher = Launcher(self.release).start()

    def tearDown(self):
        close_launcher(self.launcher)
        self.release.cleanup()

    def test_the_window_opens_at_the_layout_size_and_draws(self):
        wid = self.launcher.wait_window()
        _, _, w, h = geometry(wid)
        self.assertEqual((w, h), (1280, 720))
        shot = self.launcher.screenshot("shell_first_frame", settle=2)
        r, g, b = pixel(shot, 640, 700)
        self.assertLess(max(r, g, b), 90, "the dark background is drawn")

    def test_a_second_start_hands_over_and_exits_with_zero(self):
        self.launcher.wait_window()
        second = Launcher(self.release).start()
        self.assertEqual(second.wait_exit(timeout=30), 0)
        self.assertEqual(len(windows_named(WINDOW_TITLE)), 1)
        settings = Launcher(self.release, args=["--settings"]).start()
        self.assertEqual(settings.wait_exit(timeout=30), 0)
        self.assertEqual(len(windows_named(WINDOW_TITLE)), 1)
        self.assertTrue(self.launcher.running())

    def test_quit_closes_the_launcher_with_exit_code_zero(self):
        self.launcher.wait_window()
        # System is the last category, Quit its last item
        self.launcher.key("Right", "Right", "Right", "Right", "Right")
        self.launcher.key("Down", "Down", "Down", "Down", "Down", "Down")
        self.launcher.key("Return")
        self.assertEqual(self.launcher.wait_exit(timeout=30), 0)


class LeftoverOfAnUpdate(unittest.TestCase):
    def test_a_stale_old_executable_is_removed_at_start(self):
        release = make_release()
        try:
            release.write("DuskLauncher.exe.old", b"MZ the launcher before the update")
            launcher = Launcher(release).start()
            try:
                launcher.wait_window()
                wait_for(lambda: not release.exists("DuskLauncher.exe.old"), timeout=10, what="the .old file to go")
            finally:
                close_launcher(launcher)
        finally:
            release.cleanup()


if __name__ == "__main__":
    unittest.main()
