"""The launcher's own swap after an update, killed at the real process level: the old launcher
killed while the rebuild runs, with the new one staged beside it, and the new one cut (through
DUSK_CUT_FINISH_AFTER_STEP, which ends the process as a kill does) right after it took the old
one's name. Each time the next start of DuskLauncher.exe comes up with the new release whole,
its launcher in place and the saves as they were.
ctest: release server
"""
import os
import signal
import unittest

import release_service as service
from harness import (Launcher, launcher_pids, open_check_for_updates, put_installer_standin, read_screen, wait_for,
                     windows_named, WINDOW_TITLE)

MARKER = b"\0new launcher of release 0.0.8, for the kill test\0"


class LauncherSwapKilled(service.UpdateCase):
    def setUp(self):
        super().setUp()
        r = self.release
        r.write("gamedata/slot1.sav", b"save one")
        r.write("gamedata/sub/slot2.sav", b"save two")
        self.saves = service.tree_digest(r.path("gamedata"))
        self.old_exe = r.read("DuskLauncher.exe")
        service.make_package("0.0.8", launcher_marker=MARKER, extra={"docs/readme.txt": b"what is new"})
        service.set_answer(tag="v0.0.8")

    def update_until_the_rebuild(self, scenario, env=None):
        put_installer_standin(self.release, scenario)
        self.launcher = Launcher(self.release, env=env).start()
        self.launcher.wait_window()
        open_check_for_updates(self.launcher)
        wait_for(lambda: "Update to v0.0.8" in read_screen(self.launcher, "kill_offer"), timeout=30, step=0.5,
                 what="the offer")
        self.launcher.key("Return")
        wait_for(lambda: self.release.exists("python/args.txt"), timeout=90, what="the rebuild to start")

    def expect_the_new_release_after_a_start(self, name):
        r = self.release
        for pid in launcher_pids(r):
            os.kill(pid, signal.SIGKILL)
        self.launcher = Launcher(r).start()
        wait_for(lambda: windows_named(WINDOW_TITLE, visible_only=True), timeout=60, what="a launcher window " + name)
        wait_for(lambda: not r.exists("DuskLauncher.exe.new") and not r.exists("cache/changes.journal"), timeout=30,
                 what="the swap to finish " + name)
        self.assertTrue(r.read("DuskLauncher.exe").endswith(MARKER), name)
        self.assertEqual(r.read("version.txt"), b"0.0.8\n", name)
        self.assertEqual(r.read("docs/readme.txt"), b"what is new", name)
        self.assertEqual(r.read("previous-release/DuskLauncher.exe"), self.old_exe, name)
        self.assertEqual(service.tree_digest(r.path("gamedata")), self.saves, name)

    def test_the_old_launcher_killed_during_the_rebuild_hands_over_at_the_next_start(self):
        self.update_until_the_rebuild("say @step 1 1 Building\nsleep 60000\nexit 0\n")
        self.assertEqual(self.release.read("DuskLauncher.exe"), self.old_exe)
        self.assertTrue(self.release.read("DuskLauncher.exe.new").endswith(MARKER))
        self.launcher.kill()
        self.expect_the_new_release_after_a_start("after the old launcher was killed")

    def test_the_new_launcher_cut_right_after_it_took_the_name_is_finished_by_the_next_start(self):
        self.update_until_the_rebuild("say @step 1 1 Building\nsleep 500\nexit 0\n",
                                      env={"DUSK_CUT_FINISH_AFTER_STEP": "1"})
        self.assertEqual(self.launcher.wait_exit(timeout=60), 0)
        r = self.release
        wait_for(lambda: not r.exists("DuskLauncher.exe.new"), timeout=30, what="the new launcher to take the name")
        self.assertTrue(r.exists("cache/changes.journal"), "cut before it finished the change")
        self.assertFalse(windows_named(WINDOW_TITLE, visible_only=True), "cut before it started the launcher")
        self.expect_the_new_release_after_a_start("after the new launcher was cut")


if __name__ == "__main__":
    unittest.main()
