"""Without the controller library the launcher still starts and works from the keyboard."""
import unittest

from harness import Launcher, close_launcher, make_release, wait_for

NO_XINPUT = {"WINEDLLOVERRIDES": "xinput1_4=d;mscoree,mshtml="}


class WithoutController(unittest.TestCase):
    def test_with_xinput_disabled_the_keyboard_picks_a_setting_into_config_ini(self):
        release = make_release()
        launcher = Launcher(release, env=NO_XINPUT).start()
        try:
            launcher.wait_window()
            # not installed: the menu opens on Installation; Settings lies two to the left
            launcher.key("Left", "Left", "Return", "Down", "Return")
            mode = wait_for(lambda: release.ini("config.ini").get("Display", "Mode", fallback=None), timeout=20,
                            what="the screen mode in config.ini")
            self.assertEqual(mode, "fullscreen")
            self.assertTrue(launcher.running())
        finally:
            close_launcher(launcher)
            release.cleanup()


if __name__ == "__main__":
    unittest.main()
