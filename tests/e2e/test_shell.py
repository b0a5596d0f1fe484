"""The shell on the real executable: the window opens, one instance only (a second start
brings a hidden or minimised window back, a --settings start opens its overlay), the
leftover executable of an update goes, read-only or not, Quit ends the process in order, and
a launcher that cannot make its window ends instead of running unseen."""
import re
import time
import unittest

from harness import (LAUNCHER_CLASS, TOOLS, Launcher, close_launcher, end_all_windows_programs, geometry, make_release,
                     pixel, run_windows, wait_for, window_of_class, windows_named, WINDOW_TITLE)


def wait_launcher(what, test):
    """The launcher window as Windows sees it, once test holds for it."""
    return wait_for(lambda: (lambda w: w if w and test(w) else None)(window_of_class(LAUNCHER_CLASS)), timeout=30,
                    what=what)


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
        for state, gone in [("minimise", lambda w: w["iconic"]), ("hide", lambda w: not w["visible"])]:
            self.assertEqual(run_windows(TOOLS / "resize_window.exe", LAUNCHER_CLASS, state), 0)
            wait_launcher(state, gone)
            second = Launcher(self.release).start()
            self.assertEqual(second.wait_exit(timeout=30), 0)
            wait_launcher("the %s window to come back" % state, lambda w: w["visible"] and not w["iconic"])
            self.assertEqual(len(windows_named(WINDOW_TITLE)), 1)
        self.assertFalse(window_of_class(LAUNCHER_CLASS)["topmost"])
        settings = Launcher(self.release, args=["--settings"]).start()
        self.assertEqual(settings.wait_exit(timeout=30), 0)
        # 0x8002 opens the settings overlay: the running window goes topmost
        wait_launcher("the overlay", lambda w: w["visible"] and w["topmost"])
        self.assertEqual(len(windows_named(WINDOW_TITLE)), 1)
        self.assertTrue(self.launcher.running())
        # every start is in the log, those that only handed over too, with what they did
        log = self.release.read("launcher.log").decode("utf-8")
        self.assertEqual(log.count(" started in "), 4, log)
        self.assertEqual(log.count("; switches: --settings"), 1, log)
        self.assertEqual(log.count("handed over: brought the running launcher (process id "), 2, log)
        self.assertEqual(log.count("handed over: asked the running launcher (process id "), 1, log)

    def test_quit_closes_the_launcher_with_exit_code_zero(self):
        self.launcher.wait_window()
        # System is the last category, Quit its last item
        self.launcher.key("Right", "Right", "Right", "Right", "Right")
        self.launcher.key(*["Down"] * 8)
        self.launcher.key("Return")
        self.assertEqual(self.launcher.wait_exit(timeout=30), 0)


class LeftoverOfAnUpdate(unittest.TestCase):
    def assert_old_goes_at_start(self, mode):
        release = make_release()
        try:
            old = release.write("DuskLauncher.exe.old", b"MZ the launcher before the update")
            old.chmod(mode)
            launcher = Launcher(release).start()
            try:
                launcher.wait_window()
                wait_for(lambda: not release.exists("DuskLauncher.exe.old"), timeout=10, what="the .old file to go")
            finally:
                close_launcher(launcher)
        finally:
            release.cleanup()

    def test_a_stale_old_executable_is_removed_at_start(self):
        self.assert_old_goes_at_start(0o644)

    def test_a_read_only_old_executable_is_removed_at_start_too(self):
        # the rename of an update keeps the attributes: a read-only launcher leaves a read-only .old
        self.assert_old_goes_at_start(0o444)  # what Wine shows as FILE_ATTRIBUTE_READONLY


class WithoutADisplay(unittest.TestCase):
    def test_a_launcher_that_cannot_make_its_window_tries_for_5_s_then_ends_with_one_saying_why(self):
        # a Wine server of its own: its desktop process takes the display of its first program
        end_all_windows_programs()
        release = make_release()
        launcher = Launcher(release, env={"DISPLAY": ""}).start()
        try:
            self.assertEqual(launcher.wait_exit(timeout=60), 1)
            log = release.read("launcher.log").decode("utf-8")
            m = re.search(r"gave up making the window after (\d+) attempts in (\d+) ms; the last failed with "
                          r"Windows error (\d+)", log)
            self.assertTrue(m, log)
            self.assertTrue(2 <= int(m.group(1)) <= 21, "at most every 250 ms: %s" % m.group(0))
            self.assertGreaterEqual(int(m.group(2)), 5000)
            self.assertIn("the window could not be made at attempt 1, after ", log)
        finally:
            close_launcher(launcher)
            release.cleanup()


if __name__ == "__main__":
    unittest.main()
