"""Updating the real launcher from the loopback release service: the offer, the download
with its bar, the package copied over a 0.0.7 release past the user's files with a backup
of the saves, the rebuild by the installer, and the restart from the new executable; and
the same started from the settings overlay over the running game; and the messages of the
service's bad answers.
ctest: release server
"""
import time
import unittest
from pathlib import Path

import release_service as service
from harness import (GAME_CLASS, Launcher, close_launcher, launcher_pids, make_release, ocr, ocr_area,
                     open_check_for_updates, pixel, put_installer_standin, read_screen, set_game_window, wait_for,
                     windows_named, windows_of_class, WINDOW_TITLE, play_then_open_the_overlay)

MARKER = b"\0new launcher of release 0.0.8\0"


class UpdateAllTheWay(service.UpdateCase):
    def test_an_update_from_0_0_7_to_0_0_8_keeps_the_users_files_rebuilds_and_restarts(self):
        r = self.release
        saves = {"gamedata/slot1.sav": b"save one", "gamedata/sub/slot2.sav": b"save two", "gamedata/Profile.dat": b"p"}
        for rel, data in saves.items():
            r.write(rel, data)
        r.write("config.ini", "[Graphics]\nvsync=1\n")
        r.write("launcher.ini", "[Launcher]\npackage=C:\\games\\duskmarrow.pkg\n")
        r.write("only-in-0.0.7.txt", "stays")
        saves_before = service.tree_digest(r.path("gamedata"))
        original_exe = r.read("DuskLauncher.exe")
        # the rebuild waits a little, so the state between the copy and the restart can be seen
        put_installer_standin(r, "say @step 1 3 Building\nsleep 4000\ninstall\nexit 0\n")

        from_package = b"from the package"
        service.make_package("0.0.8", launcher_marker=MARKER, padding=2500000, extra={
            # kept names at the top, some in other capitals: the user's stay
            "gamedata/slot1.sav": from_package, "gamedata/new.sav": from_package,
            "Config.INI": from_package, "LAUNCHER.ini": from_package, "save-backups/x.txt": from_package,
            "dlc/x.txt": from_package, "game/x.txt": from_package, "Build-MinGW/x.txt": from_package,
            "cache/x.txt": from_package, "out/x.txt": from_package,
            # the same names deeper down are copied
            "tools/gamedata/deep.sav": from_package, "tools/config.ini": from_package,
            "readme-0.0.8.txt": b"what is new",
        })
        service.set_answer(tag="v0.0.8", route="slow")

        self.launcher = Launcher(r).start()
        self.launcher.wait_window()
        old_pid = self.launcher.proc.pid
        open_check_for_updates(self.launcher)

        # 1. the offer, and Yes starts the update
        text = wait_for(lambda: (lambda t: t if "Update to v0.0.8" in t else None)(read_screen(self.launcher, "update_offer")),
                        timeout=30, step=0.5, what="the offer")
        self.assertIn("You have v0.0.7", text)
        self.launcher.key("Return")

        # 2. the download shows the bar: its start filled, its end still the track
        wait_for(lambda: any(q["path"].startswith("/slow/") for q in service.requests()), timeout=30,
                 what="the package download")
        shot = self.launcher.screenshot("update_download_bar", settle=0.8)
        rr, gg, bb = pixel(shot, 334, 367)
        self.assertGreater(rr, 200, "the bar's fill is drawn")
        self.assertGreater(gg, 140)
        self.assertLess(max(pixel(shot, 946, 367)), 120, "the bar is not yet full")
        self.assertIn("Downloading v0.0.8", " ".join(ocr(shot).split()))

        # 8. the installer is started for the rebuild once the release is in place
        wait_for(lambda: r.exists("python/args.txt"), timeout=60, what="the rebuild to start")
        args = r.read("python/args.txt").decode("utf-8", "replace")
        self.assertIn("-u", args)
        self.assertIn("tools\\install.py", args)

        # 3. the package was unpacked; the update folder goes after a success
        self.assertFalse(r.exists("cache/update"))
        self.assertEqual(r.read("version.txt"), b"0.0.8\n")
        self.assertEqual(r.read("tools/install.py"), b"# the installer of release 0.0.8\n")
        self.assertEqual(r.read("readme-0.0.8.txt"), b"what is new")
        self.assertEqual(r.read("only-in-0.0.7.txt"), b"stays")

        # 4. a backup of the saves, named for the time and the tag
        backups = list(r.path("save-backups").iterdir())
        self.assertEqual(len(backups), 1)
        self.assertRegex(backups[0].name, r"^\d{4}-\d\d-\d\d_\d{6}_before_v0\.0\.8$")
        self.assertEqual(service.tree_digest(backups[0]), saves_before)

        # 5. the kept names were left alone, whatever their capitals; deeper down they were copied
        self.assertEqual(r.read("config.ini"), b"[Graphics]\nvsync=1\n")
        self.assertIn(b"duskmarrow.pkg", r.read("launcher.ini"))
        names = {p.name for p in r.root.iterdir()}
        self.assertNotIn("Config.INI", names)
        self.assertNotIn("LAUNCHER.ini", names)
        self.assertNotIn("Build-MinGW", names)
        for kept in ["dlc", "game", "cache", "out"]:
            self.assertFalse(r.exists(kept + "/x.txt"), kept)
        self.assertFalse(r.exists("build-mingw/x.txt"))
        self.assertFalse(r.exists("save-backups/x.txt"))
        self.assertEqual(r.read("tools/gamedata/deep.sav"), from_package)
        self.assertEqual(r.read("tools/config.ini"), from_package)

        # 6. the running launcher keeps its name until the restart; the new one waits beside it,
        # and the files the release replaced, the old launcher among them, are kept
        self.assertEqual(r.read("DuskLauncher.exe"), original_exe)
        self.assertTrue(r.read("DuskLauncher.exe.new").endswith(MARKER))
        self.assertEqual(r.read("previous-release/DuskLauncher.exe"), original_exe)
        self.assertEqual(r.read("previous-release/version.txt"), b"0.0.7\n")
        self.assertEqual(r.read("previous-release/tools/install.py"), b"# the installer of this release\n")

        # 7. the saves are as they were
        self.assertFalse(r.exists("gamedata/new.sav"))
        self.assertEqual(service.tree_digest(r.path("gamedata")), saves_before)

        # 9. after the rebuild the old process ends and the new launcher takes its name
        self.assertEqual(self.launcher.wait_exit(timeout=60), 0)
        new_pids = wait_for(lambda: [p for p in launcher_pids(r) if p != old_pid], timeout=30,
                            what="the new launcher process")
        self.assertTrue(new_pids)
        wait_for(lambda: not r.exists("DuskLauncher.exe.new"), timeout=30, what="the new launcher to take the name")
        self.assertTrue(r.read("DuskLauncher.exe").endswith(MARKER))
        wait_for(lambda: windows_named(WINDOW_TITLE, visible_only=True), timeout=30, what="the new launcher's window")
        self.assertTrue(r.exists("previous-release/update.journal"))
        self.assertFalse(r.exists("cache/changes.journal"))
        self.assertTrue(r.exists("build-mingw/DuskCellforge.exe"))


class UpdateFromTheOverlay(service.UpdateCase):
    """The player checks for updates in the overlay over the running game, and presses the
    game's settings key again while the update runs: the panel stays, nothing else starts."""

    def setUp(self):
        super().setUp()
        set_game_window(self.release, 800, 600, 100, 50)

    def test_an_update_started_from_the_overlay_over_the_game_completes_and_restarts(self):
        r = self.release
        r.write("gamedata/slot1.sav", b"save one")
        put_installer_standin(r, "say @step 1 1 Building\nsleep 1500\nexit 0\n")
        # a package that takes the slow route some 20 s, so the update is still under way
        # when the second settings start has come and gone on a loaded machine
        service.make_package("0.0.8", launcher_marker=MARKER, padding=12000000)
        service.set_answer(tag="v0.0.8", route="slow")

        self.launcher = Launcher(r).start()
        self.launcher.wait_window()
        old_pid = self.launcher.proc.pid
        play_then_open_the_overlay(self.launcher)
        # the overlay opens on Settings; System is three to the right
        self.launcher.key("Right", "Right", "Right", "Down", "Down", "Return")
        wait_for(lambda: "Update to v0.0.8" in read_screen(self.launcher, "overlay_update_offer"), timeout=30,
                 step=0.5, what="the offer")
        self.launcher.key("Return")
        wait_for(lambda: any(q["path"].startswith("/slow/") for q in service.requests()), timeout=30,
                 what="the package download")

        # the game's settings key again, mid-update. The overlay has the keyboard focus here,
        # so the launcher is started as the game's F1 starts it
        settings = Launcher(r, args=["--settings"]).start()
        self.assertEqual(settings.wait_exit(timeout=30), 0)
        # the overlay rebuilds the menu on Settings: its rows show below the panel, which stays.
        # They are dimmed under it, so only the rows' part of the picture is read, enlarged
        def settings_rows_below_the_panel():
            shot = self.launcher.screenshot("overlay_during_update", settle=0.3)
            x, y = self.launcher.to_pixels(160, 520)
            right, bottom = self.launcher.to_pixels(760, 700)
            rows = ocr_area(shot, x, y, right - x, bottom - y)
            settings = "Logs" not in rows and any(w in rows for w in ("Window size", "Volume", "Resolution"))
            return shot if settings else None
        shot = wait_for(settings_rows_below_the_panel, timeout=30, step=0.5, what="the overlay again")
        text = " ".join(ocr(shot).split())
        self.assertTrue(any(s in text for s in ("Downloading v0.0.8", "Unpacking", "Backing up", "Copying")), text)
        # on the panel keys do nothing; on the menu, Left, Down, Return would start a second game
        self.launcher.key("Left", "Down", "Return")

        # the rebuild runs once the release is in place, then the new launcher takes over
        wait_for(lambda: r.exists("python/args.txt"), timeout=120, what="the rebuild")
        self.assertEqual(self.launcher.wait_exit(timeout=60), 0)
        wait_for(lambda: [p for p in launcher_pids(r) if p != old_pid], timeout=30, what="the new launcher process")
        wait_for(lambda: windows_named(WINDOW_TITLE, visible_only=True), timeout=30, what="the new launcher's window")
        self.assertEqual(r.read("version.txt"), b"0.0.8\n")
        wait_for(lambda: not r.exists("DuskLauncher.exe.new"), timeout=30, what="the new launcher to take the name")
        self.assertTrue(r.read("DuskLauncher.exe").endswith(MARKER))
        self.assertEqual(r.read("gamedata/slot1.sav"), b"save one")
        self.assertEqual(len(windows_of_class(GAME_CLASS)), 1, "the game ran on throughout, and only it")


class BadAnswers(unittest.TestCase):
    """Each bad answer of the service ends in its message and leaves the release as it was."""

    def run_case(self, name, expect, answer, package=True):
        release = make_release("0.0.7", installed=True)
        release.write("gamedata/slot1.sav", b"save one")
        # a package cut short is tried 5 more times: with waits of 0.1 to 1.6 s here
        launcher = Launcher(release, env={"DUSK_NET_RETRY_FIRST_MS": "100"}).start()
        try:
            if package:
                service.make_package("0.0.8")
            service.set_answer(**answer)
            launcher.wait_window()
            open_check_for_updates(launcher)
            text = wait_for(lambda: (lambda t: t if "Update to v0.0.8" in t or expect in t else None)(
                read_screen(launcher, name + "_first")), timeout=30, step=0.5, what="the offer or " + repr(expect))
            if "Update to v0.0.8" in text:
                launcher.key("Return")
            text = wait_for(lambda: (lambda t: t if expect in t else None)(read_screen(launcher, name)),
                            timeout=60, step=0.5, what=repr(expect))
            self.assertIn(expect, text)
            self.assertEqual(release.read("version.txt"), b"0.0.7\n")
            self.assertEqual(release.read("gamedata/slot1.sav"), b"save one")
            self.assertTrue(launcher.running())
        finally:
            close_launcher(launcher)
            release.cleanup()
            service.set_answer()

    def test_the_latest_query_answered_404(self):
        self.run_case("update_404", "The update server answered 404.", {"status": 404})

    def test_a_release_without_a_windows_package(self):
        self.run_case("update_no_package", "it has no Windows package yet", {"windows": False})

    def test_a_package_cut_short(self):
        self.run_case("update_cut_short", "The download was cut short.", {"route": "short"})

    def test_a_package_with_a_damaged_digest(self):
        self.run_case("update_bad_digest", "damaged", {"digest": "bad"})

    def test_a_package_behind_a_redirect_to_another_host_is_fetched(self):
        # the update goes through; the rebuild then fails for want of an interpreter
        release = make_release("0.0.7", installed=True)
        launcher = Launcher(release).start()
        try:
            service.make_package("0.0.8")
            service.set_answer(route="elsewhere")
            launcher.wait_window()
            open_check_for_updates(launcher)
            wait_for(lambda: "Update to v0.0.8" in read_screen(launcher, "update_redirect_offer"), timeout=30,
                     step=0.5, what="the offer")
            launcher.key("Return")
            wait_for(lambda: release.read_if_there("version.txt") == b"0.0.8\n", timeout=60, what="the new version.txt")
            hosts = [q["host"] for q in service.requests() if q["path"].startswith("/dl/")]
            self.assertEqual(hosts[-1], service.ADDRESS)
        finally:
            close_launcher(launcher)
            release.cleanup()
            service.set_answer()


class WhileInstalling(unittest.TestCase):
    def test_check_for_updates_waits_for_an_installer_left_running(self):
        release = make_release("0.0.7", installed=True)
        put_installer_standin(release, "say @step 1 3 Checking\nsleep 60000\nexit 0\n")
        launcher = Launcher(release).start()
        try:
            launcher.wait_window()
            # Installation > Verify installation starts a run; Esc asks to stop it, Esc again says No
            launcher.key("Right", "Right", "Right", "Down", "Down", "Return")
            wait_for(lambda: release.exists("python/args.txt"), timeout=30, what="the installer to start")
            launcher.key("Escape", "Escape")
            asked = len([q for q in service.requests() if q["path"].startswith("/repos/")])
            open_check_for_updates(launcher)
            text = wait_for(lambda: (lambda t: t if "Let it finish" in t else None)(
                read_screen(launcher, "update_while_installing")), timeout=30, step=0.5, what="the refusal")
            self.assertIn("still running", text)
            self.assertEqual(len([q for q in service.requests() if q["path"].startswith("/repos/")]), asked,
                             "the release service was not asked")
        finally:
            close_launcher(launcher)
            release.cleanup()


if __name__ == "__main__":
    unittest.main()
