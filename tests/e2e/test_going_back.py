"""Going back on the real launcher with the release stand-in: after a real update to 0.0.8,
Previous version puts 0.0.7 back, rebuilds and restarts, and the check offers 0.0.8 again; the
offer shows the release's notes as text and scrolls them; Restore saves lists the backups, and
one chosen with the wheel or a click takes the saves' place; over the running game it is
refused.
ctest: release server
"""
import unittest

import release_service as service
from harness import (Launcher, launcher_pids, ocr_squeezed, open_check_for_updates, put_installer_standin, screen_says,
                     set_game_window, squeezed, wait_for, play_then_open_the_overlay)

MARKER = b"\0new launcher of release 0.0.8\0"
REBUILD = "say @step 1 1 Building\ninstall\nexit 0\n"
# the backups' list with two rows, in the 1280 x 720 layout: its title, and the rows' middles
LIST_TITLE = (980, 298)
ROWS = [(980, 348), (980, 398)]


def go_to_system_row(launcher, downs):
    """System is the last category; its rows counted from Game folder."""
    launcher.key("Right", "Right", "Right", "Right", "Right")
    launcher.key(*(["Down"] * downs))


class GoingBack(service.UpdateCase):
    def the_one_launcher(self):
        """The pid of the one launcher process of the release, once only one runs."""
        return wait_for(lambda: (lambda p: p[0] if len(p) == 1 else None)(launcher_pids(self.release)), timeout=60,
                        what="one launcher process")

    def restarted(self, old_pid):
        """The launcher a restart started, once it has its name and its window."""
        r = self.release
        wait_for(lambda: [p for p in launcher_pids(r) if p != old_pid], timeout=60, what="the new launcher process")
        wait_for(lambda: not r.exists("DuskLauncher.exe.new"), timeout=60, what="the new launcher to take the name")
        launcher = Launcher(r)
        launcher.wait_window(timeout=60)
        return launcher

    def says(self, launcher, name, *texts, timeout=30):
        return wait_for(lambda: screen_says(launcher, name, *texts), timeout=timeout, step=0.5,
                        what=" or ".join(texts))

    def test_after_a_real_update_previous_version_puts_0_0_7_back_and_the_check_offers_0_0_8_again(self):
        r = self.release
        r.write("gamedata/slot1.sav", b"save one")
        original_exe = r.read("DuskLauncher.exe")
        put_installer_standin(r, REBUILD)
        service.make_package("0.0.8", launcher_marker=MARKER, extra={"readme-0.0.8.txt": b"what is new"})
        service.set_answer(tag="v0.0.8")

        # 1. a real update to 0.0.8, rebuilt and restarted
        self.launcher = Launcher(r).start()
        self.launcher.wait_window()
        open_check_for_updates(self.launcher)
        self.says(self.launcher, "back_offer", "Update to v0.0.8")
        self.launcher.key("Return")
        self.assertEqual(self.launcher.wait_exit(timeout=120), 0)
        updated = self.restarted(self.launcher.proc.pid)
        self.assertEqual(r.read("version.txt"), b"0.0.8\n")
        self.assertTrue(r.read("DuskLauncher.exe").endswith(MARKER))
        self.assertEqual(r.read("previous-release/version.txt"), b"0.0.7\n")

        # 2. System > Previous version (under Check for updates) asks first, naming both versions
        r.path("python/args.txt").unlink()
        updated_pid = self.the_one_launcher()
        go_to_system_row(updated, 3)
        updated.key("Return")
        text = self.says(updated, "back_question", "Go back to v0.0.7?")
        self.assertIn("You have v0.0.8", text)
        self.assertIn("v0.0.8 is kept", text)
        updated.key("Return")

        # 3. the saves are backed up, 0.0.7 goes back in, is rebuilt and restarts
        wait_for(lambda: r.exists("python/args.txt"), timeout=60, what="the rebuild after going back")
        back = self.restarted(updated_pid)
        self.assertEqual(r.read("version.txt"), b"0.0.7\n")
        self.assertEqual(r.read("DuskLauncher.exe"), original_exe)
        self.assertFalse(r.exists("readme-0.0.8.txt"), "what 0.0.8 added goes aside with it")
        self.assertEqual(r.read("previous-release/version.txt"), b"0.0.8\n")
        self.assertTrue(r.read("previous-release/DuskLauncher.exe").endswith(MARKER))
        self.assertEqual(r.read("gamedata/slot1.sav"), b"save one")
        names = [p.name for p in r.path("save-backups").iterdir()]
        self.assertEqual(len([n for n in names if n.endswith("_before_restore_v0.0.7")]), 1, names)
        self.assertEqual(len([n for n in names if n.endswith("_before_v0.0.8")]), 1, names)

        # 4. the header shows 0.0.7, and the check offers 0.0.8 again
        self.assertIn("v0.0.7", ocr_squeezed(back.screenshot("back_header", settle=1.0)))
        open_check_for_updates(back)
        self.says(back, "back_offer_again", "Update to v0.0.8")

    def test_the_offer_shows_the_notes_as_text_scrolls_them_and_without_notes_is_as_before(self):
        body = "## What's new in v0.0.8\r\n\r\n" + "".join("- **Change %d** of this release\r\n" % i for i in range(1, 41))
        service.make_package("0.0.8")
        service.set_answer(tag="v0.0.8", body=body)
        self.launcher = Launcher(self.release).start()
        self.launcher.wait_window()
        open_check_for_updates(self.launcher)
        self.says(self.launcher, "notes_offer", "Update to v0.0.8")
        shown = ocr_squeezed(self.launcher.screenshot("notes_offer_top", settle=1.0))
        self.assertIn("Change1ofthisrelease", shown)
        self.assertNotIn("##", shown)
        self.assertIn("Scrollthenotes", shown)

        self.launcher.wheel(640, 420, 4)  # three lines a notch
        scrolled = ocr_squeezed(self.launcher.screenshot("notes_offer_scrolled", settle=1.0))
        self.assertNotIn("Change1ofthisrelease", scrolled)
        self.assertIn("Change14ofthisrelease", scrolled)
        self.assertIn("Update to v0.0.8", screen_says(self.launcher, "notes_offer_buttons", "Yes") or "",
                      "the question and its buttons stay")
        self.launcher.key("Up", "Up", "Up", "Up", "Up", "Up", "Up", "Up", "Up", "Up", "Up", "Up")
        self.assertIn("Change1ofthisrelease", ocr_squeezed(self.launcher.screenshot("notes_offer_back_up", settle=1.0)))

        # without notes the offer is as it always was
        self.launcher.key("Escape")
        service.set_answer(tag="v0.0.8", body="")
        self.launcher.key("Return")
        self.says(self.launcher, "plain_offer", "Update to v0.0.8")
        plain = ocr_squeezed(self.launcher.screenshot("plain_offer_again", settle=1.0))
        self.assertNotIn("Scrollthenotes", plain)
        self.assertNotIn("Change", plain)

    def test_a_backup_chosen_with_the_wheel_or_a_click_takes_the_saves_place(self):
        r = self.release
        r.write("gamedata/slot1.sav", b"save now")
        r.write("save-backups/2025-01-02_030405_before_v0.0.7/slot1.sav", b"from January")
        r.write("save-backups/2025-03-09_141502_before_v0.0.8/slot1.sav", b"from March")
        r.write("save-backups/2025-04-01_000000_before_v0.0.9_incomplete/slot1.sav", b"half")
        self.launcher = Launcher(r).start()
        self.launcher.wait_window()
        go_to_system_row(self.launcher, 3)  # Restore saves: no previous release is kept
        self.launcher.key("Return")
        listed = squeezed(self.says(self.launcher, "backups", "Choose a backup"))
        self.assertLess(listed.index("2025-03-09"), listed.index("2025-01-02"), "newest first")
        self.assertNotIn("2025-04-01", listed, "a backup never finished is not listed")
        self.assertIn("beforev0.0.8", listed)

        # the wheel over the list moves the highlight; Enter chooses it
        self.launcher.wheel(*LIST_TITLE, 1)
        self.launcher.key("Return")
        asked = squeezed(self.says(self.launcher, "restore_question_wheel", "Restore these saves?"))
        self.assertIn("2025-01-02", asked)
        self.launcher.key("Escape")
        self.assertEqual(r.read("gamedata/slot1.sav"), b"save now", "No changes nothing")

        # a click on a row chooses it
        self.launcher.key("Return")
        self.says(self.launcher, "backups_again", "Choose a backup")
        self.launcher.click(*ROWS[0])
        asked = squeezed(self.says(self.launcher, "restore_question_click", "Restore these saves?"))
        self.assertIn("2025-03-09", asked)
        self.launcher.key("Return")
        self.says(self.launcher, "restored", "are back")
        self.assertEqual(r.read("gamedata/slot1.sav"), b"from March")
        aside = [p for p in r.path("save-backups").iterdir() if p.name.endswith("_before_restore")]
        self.assertEqual(len(aside), 1)
        self.assertEqual((aside[0] / "slot1.sav").read_bytes(), b"save now")
        self.assertEqual(r.read("save-backups/2025-03-09_141502_before_v0.0.8/slot1.sav"), b"from March")

    def test_over_the_running_game_restoring_saves_is_refused(self):
        r = self.release
        set_game_window(r, 800, 600, 100, 50)
        r.write("gamedata/slot1.sav", b"save now")
        r.write("save-backups/2025-01-02_030405_before_v0.0.7/slot1.sav", b"from January")
        self.launcher = Launcher(r).start()
        self.launcher.wait_window()
        play_then_open_the_overlay(self.launcher)
        # the overlay opens on Settings; System is three to the right, Restore saves its fourth row
        self.launcher.key("Right", "Right", "Right", "Down", "Down", "Down", "Return")
        self.says(self.launcher, "refused_over_the_game", "Close the game first")
        self.assertEqual(r.read("gamedata/slot1.sav"), b"save now")
        self.assertEqual(sorted(p.name for p in r.path("save-backups").iterdir()), ["2025-01-02_030405_before_v0.0.7"])


if __name__ == "__main__":
    unittest.main()
