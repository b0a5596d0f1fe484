"""Game control on the real executable with the game stand-in: Play hides the launcher,
F1 in the game brings it back topmost over the game, Back to game and the game's end put
it where it belongs, a launcher the game starts for its settings closes again, and with a
controller alone the launcher is driven again once the game has ended."""
import shutil
import time
import unittest

from harness import (ReleaseCase, GAME_CLASS, LAUNCHER_CLASS, TOOLS, Launcher, Pad, close_launcher, game_key, make_release,
                     set_game_window, start_game, wait_for, window_of_class, windows_named, WINDOW_TITLE)


def launcher_window():
    return window_of_class(LAUNCHER_CLASS)


def game_window():
    return window_of_class(GAME_CLASS)


def wait_launcher(what, test):
    return wait_for(lambda: (lambda w: w if w and test(w) else None)(launcher_window()), timeout=30, what=what)


def wait_game_foreground():
    wait_for(lambda: (game_window() or {}).get("foreground"), timeout=30, what="the game in the foreground")


class GameControl(ReleaseCase):
    def setUp(self):
        self.release = make_release(installed=True)
        # smaller than the launcher, so the overlay's top is held at the game's top
        set_game_window(self.release, 800, 600, 100, 50)
        self.launcher = None

    def assert_over_the_game(self, w):
        left, top, right, bottom = w["rect"]
        self.assertTrue(w["topmost"])
        self.assertTrue(w["visible"])
        self.assertEqual(left, (100 + 900 - (right - left)) // 2, "centred on the game window")
        self.assertEqual(top, 50, "top kept at the game window's top")
        self.assertEqual((right - left, bottom - top), self.size, "not resized")

    def test_play_the_overlay_back_to_game_and_the_game_ending(self):
        self.launcher = Launcher(self.release).start()
        self.launcher.wait_window()
        start = launcher_window()
        self.size = (start["rect"][2] - start["rect"][0], start["rect"][3] - start["rect"][1])
        self.launcher.key("Return")  # Play, the first item of the first category

        wait_for(game_window, timeout=30, what="the game")
        wait_launcher("the launcher to hide", lambda w: not w["visible"])
        self.assertTrue(self.launcher.running())

        game_key("F1")
        w = wait_launcher("the overlay", lambda w: w["topmost"] and w["visible"])
        self.assert_over_the_game(w)
        self.assertTrue(w["foreground"])

        self.launcher.key("Escape")  # Back to game: this launcher started the game, so it hides
        w = wait_launcher("the launcher to hide again", lambda w: not w["visible"])
        self.assertFalse(w["topmost"])
        self.assertFalse(w["iconic"])
        wait_game_foreground()

        game_key("Escape")
        w = wait_launcher("the launcher to come back", lambda w: w["visible"])
        self.assertFalse(w["topmost"])
        self.assertIsNone(game_window())
        self.assertTrue(self.launcher.running())

    def test_with_a_controller_alone_play_then_after_the_game_a_setting_is_changed(self):
        pad = Pad(self.release)
        self.launcher = Launcher(self.release, env=Pad.ENV).start()
        self.launcher.wait_window()
        time.sleep(1.0)
        pad.press("A")  # Play, the first item of the first category
        wait_for(game_window, timeout=30, what="the game")
        wait_launcher("the launcher to hide", lambda w: not w["visible"])
        self.release.write("build-mingw/DuskCellforge.quit", "")  # the player quits the game
        w = wait_launcher("the launcher to come back", lambda w: w["visible"])
        self.assertTrue(w["foreground"])
        time.sleep(1.0)
        pad.press("Right", "A", "Down", "A")  # Settings, Screen, Fullscreen
        mode = wait_for(lambda: self.release.ini("config.ini").get("Display", "Mode", fallback=None), timeout=20,
                        what="the screen mode in config.ini")
        self.assertEqual(mode, "fullscreen")

    def test_a_launcher_the_game_starts_for_its_settings_opens_the_overlay_and_closes_on_back_to_game(self):
        game = start_game(self.release)
        try:
            wait_for(game_window, timeout=30, what="the game")
            game_key("F1")
            w = wait_launcher("the overlay", lambda w: w["topmost"] and w["visible"])
            self.size = (w["rect"][2] - w["rect"][0], w["rect"][3] - w["rect"][1])
            self.assert_over_the_game(w)

            self.launcher = Launcher(self.release)
            self.launcher.wid = windows_named(WINDOW_TITLE)[0]
            self.launcher.key("Escape")
            wait_for(lambda: launcher_window() is None, timeout=30, what="the settings launcher to close")
            wait_game_foreground()
            self.assertIsNone(game.poll(), "the game runs on")
        finally:
            game.kill()
            game.wait()

    def test_a_settings_launcher_starts_no_watcher_and_stays_when_the_game_quits(self):
        game = start_game(self.release)
        try:
            wait_for(game_window, timeout=30, what="the game")
            game_key("F1")
            wait_launcher("the overlay", lambda w: w["topmost"] and w["visible"])
            self.launcher = Launcher(self.release)
            self.launcher.wid = windows_named(WINDOW_TITLE)[0]

            # the game quits behind the overlay
            self.release.write("build-mingw/DuskCellforge.quit", "")
            self.assertEqual(game.wait(timeout=30), 0)
            time.sleep(2)  # room for a message that must not come
            w = launcher_window()
            self.assertIsNotNone(w, "it did not start the game, so nothing tells it to go")
            self.assertTrue(w["visible"] and w["topmost"], "still the overlay")

            self.launcher.key("Escape")
            wait_for(lambda: launcher_window() is None, timeout=30, what="Back to game to close it")
        finally:
            game.kill()
            game.wait()

    def test_a_game_that_cannot_start_leaves_the_launcher_shown_with_its_message(self):
        self.release.write("build-mingw/DuskCellforge.exe", b"MZ but no program")
        self.launcher = Launcher(self.release).start()
        self.launcher.wait_window()
        self.launcher.key("Return")
        time.sleep(2)  # room for a hide that must not come
        self.assertTrue(launcher_window()["visible"])
        self.assertIsNone(game_window())

        # with a real game in place, the next Return only closes the message; the one after plays
        shutil.copy2(TOOLS / "DuskCellforge.exe", self.release.path("build-mingw/DuskCellforge.exe"))
        self.launcher.key("Return")
        time.sleep(2)
        self.assertTrue(launcher_window()["visible"], "a message was open")
        self.assertIsNone(game_window())
        self.launcher.key("Return")
        wait_for(game_window, timeout=30, what="the game")
        wait_launcher("the launcher to hide", lambda w: not w["visible"])

if __name__ == "__main__":
    unittest.main()
