"""The update over a bad network, on the real launcher: downloads cut short go on from where
they stopped, also in a later update and after a restart; a service that ignores ranges or
changed the file starts again; silent services and bodies are bounded; and the download can
be stopped, keeping its part.
The waits are shortened through the launcher's environment (DUSK_NET_*), except in the
silent release service's case and the stop during a stalled body, which run at the real
30 s bound.
ctest: release server
"""
import time
import unittest

import release_service as service
from harness import Launcher, close_launcher, make_release, read_screen, screen_says, wait_for

# retries after 0.1, 0.2, 0.4, 0.8 and 1.6 s; 3 s without a byte is a drop
FAST = {"DUSK_NET_RETRY_FIRST_MS": "100", "DUSK_NET_SILENCE_MS": "3000"}
MB = 1 << 20


def downloads():
    """The requests for the package (not its signature), oldest first."""
    return [q for q in service.requests() if q["path"].startswith(("/dl/", "/slow/")) and not q["path"].endswith(".sig")]


def package_bytes_sent():
    return sum(s["bytes"] for s in service.sent())


def clear_logs():
    for name in ("requests.log", "sent.log"):
        (service.STATE / name).unlink(missing_ok=True)


class Update:
    """A 0.0.7 release with a save and one launcher in it, updated to 0.0.8."""

    def __init__(self, env=FAST):
        self.release = make_release("0.0.7", installed=True)
        self.release.write("gamedata/slot1.sav", b"save one")
        self.env = env
        self.launcher = None

    def start(self):
        self.launcher = Launcher(self.release, env=self.env).start()
        self.launcher.wait_window()
        return self

    def accept(self, name):
        # System is the last category; Check for updates its third item
        self.launcher.key("Right", "Right", "Right", "Right", "Right")
        self.launcher.key("Down", "Down", "Return")
        wait_for(lambda: screen_says(self.launcher, name, "Update to v0.0.8"), timeout=40, step=0.5, what="the offer")
        self.launcher.key("Return")

    def check_again(self, name):
        # the menu stays on Check for updates after a message
        self.launcher.key("Return")
        wait_for(lambda: screen_says(self.launcher, name, "Update to v0.0.8"), timeout=40, step=0.5, what="the offer")
        self.launcher.key("Return")

    def applied(self):
        return self.release.read_if_there("version.txt") == b"0.0.8\n"

    def wait_applied(self, timeout=90):
        wait_for(self.applied, timeout=timeout, step=0.2, what="the new version.txt")

    def restart(self):
        close_launcher(self.launcher)
        return self.start()

    def close(self):
        if self.launcher:
            close_launcher(self.launcher)
        self.release.cleanup()


class UpdateCase(unittest.TestCase):
    """A test that runs an Update against a clean request log, and puts the service's answer back."""

    def setUp(self):
        clear_logs()
        self.update = None

    def tearDown(self):
        if self.update:
            self.update.close()
        service.set_answer()


class Resume(UpdateCase):
    def test_a_package_cut_twice_goes_on_from_the_cuts_and_crosses_the_loopback_once(self):
        package = service.make_package("0.0.8", padding=8 * MB)
        size = package.stat().st_size
        service.set_answer(cut_after=3 * MB, cut_times=2)
        self.update = Update()
        self.update.start()
        self.update.accept("resume_cut_twice")
        self.update.wait_applied()
        asked = downloads()
        self.assertEqual([q["range"] for q in asked], ["", "bytes=%d-" % (3 * MB), "bytes=%d-" % (6 * MB)])
        self.assertTrue(all(q["if_range"].startswith('"') for q in asked[1:]), "If-Range names the ETag")
        self.assertLess(package_bytes_sent(), 1.6 * size)
        self.assertEqual(self.update.release.read("gamedata/slot1.sav"), b"save one")

    def test_a_service_that_ignores_range_starts_again_from_zero_and_completes(self):
        package = service.make_package("0.0.8", padding=4 * MB)
        size = package.stat().st_size
        service.set_answer(cut_after=2 * MB, cut_times=1, ignore_range=True)
        self.update = Update()
        self.update.start()
        self.update.accept("resume_ignored_range")
        self.update.wait_applied()
        self.assertEqual(downloads()[1]["range"], "bytes=%d-" % (2 * MB))
        self.assertEqual([(s["status"], s["bytes"]) for s in service.sent()], [(200, 2 * MB), (200, size)])

    def test_a_new_upload_between_tries_starts_the_file_again_and_the_digest_passes(self):
        service.make_package("0.0.8", padding=4 * MB)
        service.set_answer(cut_after=2 * MB, cut_times=1, etag_change=True, digest="good")
        self.update = Update()
        self.update.start()
        self.update.accept("resume_new_etag")
        self.update.wait_applied()
        first, second = downloads()[:2]
        self.assertEqual(second["range"], "bytes=%d-" % (2 * MB))
        self.assertEqual([s["status"] for s in service.sent()], [200, 200], "If-Range did not match: the whole file")

    def test_a_206_for_other_bytes_is_dropped_and_the_file_fetched_whole(self):
        service.make_package("0.0.8", padding=4 * MB)
        service.set_answer(cut_after=2 * MB, cut_times=1, wrong_range=True, digest="good")
        self.update = Update()
        self.update.start()
        self.update.accept("resume_wrong_range")
        self.update.wait_applied()
        self.assertEqual([q["range"] for q in downloads()], ["", "bytes=%d-" % (2 * MB), ""])

    def test_every_try_cut_ends_in_the_message_keeps_the_part_and_a_later_update_resumes_it(self):
        package = service.make_package("0.0.8", padding=8 * MB)
        size = package.stat().st_size
        service.set_answer(cut_after=MB // 2)
        u = self.update = Update()
        self.update.start()
        u.accept("resume_all_cut_offer")
        wait_for(lambda: screen_says(u.launcher, "resume_all_cut", "The download was cut short."), timeout=60,
                 step=0.5, what="the cut-short message")
        self.assertEqual(len(downloads()), 6, "the first try and 5 retries")
        part = u.release.path("cache/update/release.zip")
        self.assertEqual(part.stat().st_size, 6 * (MB // 2))
        self.assertIn("bytes=%d" % (6 * (MB // 2)), u.release.read("cache/update/release.resume").decode())
        self.assertFalse(u.applied())

        # the next update in the same launcher goes on from the part
        clear_logs()
        u.launcher.key("Return")  # closes the message
        u.check_again("resume_all_cut_again")
        wait_for(lambda: screen_says(u.launcher, "resume_all_cut_second", "The download was cut short."), timeout=60,
                 step=0.5, what="the second cut-short message")
        self.assertEqual(downloads()[0]["range"], "bytes=%d-" % (6 * (MB // 2)))
        held = part.stat().st_size
        self.assertEqual(held, 12 * (MB // 2))

        # and so does the first update after the launcher ended and started again
        clear_logs()
        service.set_answer()
        u.restart()
        u.accept("resume_after_restart")
        u.wait_applied()
        self.assertEqual(downloads()[0]["range"], "bytes=%d-" % held)
        self.assertEqual(package_bytes_sent(), size - held)
        # the part and its record go with the update folder, once the saves are checked
        wait_for(lambda: not u.release.exists("cache/update"), timeout=30, what="the update folder to go")

    def test_a_part_left_from_another_url_is_removed_and_not_used(self):
        service.make_package("0.0.8", padding=2 * MB)
        u = self.update = Update()
        u.release.write("cache/update/release.zip", b"x" * 1000000)
        u.release.write("cache/update/release.resume",
                        "DuskLauncher download 1\nurl=https://localhost/dl/another-windows-x64.zip\n"
                        "size=5000000\nvalidator=\"abc\"\nbytes=1000000\n")
        u.start()
        u.accept("resume_other_url")
        u.wait_applied()
        self.assertEqual([q["range"] for q in downloads()], [""])


class Bounds(UpdateCase):
    def test_a_silent_release_service_gives_the_message_within_45_s_and_the_menu_works_again(self):
        service.make_package("0.0.8")
        service.set_answer(silent=True)
        u = self.update = Update(env={})  # the real bounds
        u.start()
        u.launcher.key("Right", "Right", "Right", "Right", "Right")
        u.launcher.key("Down", "Down", "Return")
        wait_for(lambda: screen_says(u.launcher, "silent_service", "Could not reach GitHub"), timeout=45, step=1.0,
                 what="the message within 45 s")
        # counted from the query's arrival, which a slow key press on a loaded machine cannot move
        asked = [q["time"] for q in service.requests() if q["path"].startswith("/repos/")][-1]
        self.assertGreater(time.time() - asked, 25, "not before the 30 s bound")
        self.assertIn(b"timed out", u.release.read("launcher.log"), "the log says the check timed out")
        # the menu is usable again: the next check, to a service that answers, offers the update
        service.set_answer()
        u.launcher.key("Return")
        u.check_again("silent_service_then_answered")
        u.wait_applied()

    def test_a_silent_package_body_counts_as_a_drop_and_is_retried(self):
        service.make_package("0.0.8", padding=3 * MB)
        service.set_answer(stall_after=MB, stall_seconds=30, stall_times=1)
        u = self.update = Update()
        self.update.start()
        u.accept("silent_body")
        u.wait_applied()
        first, second = downloads()[:2]
        # from what the part held: the bytes of a read still pending at the stall come again
        held = int(second["range"][len("bytes="):-1])
        self.assertTrue(0 < held <= MB, second["range"])
        self.assertGreaterEqual(second["time"] - first["time"], 3.0, "after the 3 s silence bound of this run")
        log = u.release.read("launcher.log")
        # WinHTTP's own bound or the launcher's, whichever ends the wait first
        for line in (b"timed out", b"download: try 1 ended short; %d of" % held, b"download: retry 1 of 5 in 100 ms"):
            self.assertIn(line, log)


class Stop(UpdateCase):
    def game_folder(self):
        """Everything in the release folder but the update folder and the launcher's own log
        (which says how much room the download found), as (name, bytes) pairs."""
        root = self.update.release.root
        return sorted((str(p.relative_to(root)), p.read_bytes()) for p in root.rglob("*")
                      if p.is_file() and "cache" not in p.relative_to(root).parts and p.name != "launcher.log")

    def test_stop_during_the_download_keeps_the_part_and_changes_nothing(self):
        service.make_package("0.0.8", padding=20 * MB)
        service.set_answer(route="slow")
        u = self.update = Update()
        self.update.start()
        before = self.game_folder()
        u.accept("stop_offer")
        part = u.release.path("cache/update/release.zip")
        wait_for(lambda: part.exists() and part.stat().st_size > MB, timeout=30, what="the download")

        # Back asks; No (Back again) goes on with the download
        u.launcher.key("Escape")
        text = wait_for(lambda: screen_says(u.launcher, "stop_question", "Stop the update?"), timeout=10, step=0.3,
                        what="the question")
        self.assertIn("Nothing has changed yet", text)
        u.launcher.key("Escape")
        wait_for(lambda: screen_says(u.launcher, "stop_no", "Downloading v0.0.8"), timeout=10, step=0.3,
                 what="the panel again")
        held = part.stat().st_size
        wait_for(lambda: part.stat().st_size > held, timeout=10, what="the download going on")

        # Yes stops at once and returns to the menu, without a message
        u.launcher.key("Escape")
        wait_for(lambda: screen_says(u.launcher, "stop_question_again", "Stop the update?"), timeout=10, step=0.3,
                 what="the question")
        u.launcher.key("Return")
        time.sleep(1.0)
        held = part.stat().st_size
        time.sleep(1.0)
        self.assertEqual(part.stat().st_size, held, "nothing more arrives")
        text = read_screen(u.launcher, "stop_yes")
        for shown in ("Downloading", "Stop the update?", "cut short", "could not"):
            self.assertNotIn(shown, text)
        self.assertIn("Check for updates", text, "the menu")
        self.assertIn("bytes=", u.release.read("cache/update/release.resume").decode())
        self.assertEqual(self.game_folder(), before)
        self.assertTrue(u.launcher.running())

    def test_stop_during_a_stalled_body_ends_the_update_at_once_and_a_new_check_works(self):
        service.make_package("0.0.8", padding=4 * MB)
        # the body stalls after 1 MB for two minutes; the silence bound is the real 30 s
        service.set_answer(stall_after=MB, stall_seconds=120, stall_times=1)
        u = self.update = Update(env={"DUSK_NET_RETRY_FIRST_MS": "100"})
        u.start()
        u.accept("stall_offer")
        part = u.release.path("cache/update/release.zip")
        sizes = []
        wait_for(lambda: sizes.append(part.stat().st_size if part.exists() else 0) or
                 (len(sizes) > 4 and sizes[-1] > 0 and sizes[-1] == sizes[-5]), timeout=30, step=0.25,
                 what="the body to stall")
        u.launcher.key("Escape")
        wait_for(lambda: screen_says(u.launcher, "stall_question", "Stop the update?"), timeout=10, step=0.3,
                 what="the question")
        u.launcher.key("Return")
        # at once, with the old request still stalled: the menu, and a new check that answers
        # (the fault was a check ignored until WinHTTP's own time-out, 25 to 30 s)
        service.set_answer()
        wait_for(lambda: screen_says(u.launcher, "stall_menu", "Check for updates"), timeout=10, step=0.3,
                 what="the menu")
        u.launcher.key("Return")
        wait_for(lambda: screen_says(u.launcher, "stall_new_offer", "Update to v0.0.8"), timeout=15, step=0.3,
                 what="the new check's offer well within the old request's 30 s")
        held = part.stat().st_size
        u.launcher.key("Return")
        u.wait_applied()
        self.assertEqual(downloads()[-1]["range"], "bytes=%d-" % held, "the new download goes on from the kept part")

    def test_closing_the_window_during_the_download_asks_first(self):
        service.make_package("0.0.8", padding=20 * MB)
        service.set_answer(route="slow")
        u = self.update = Update()
        self.update.start()
        u.accept("close_offer")
        part = u.release.path("cache/update/release.zip")
        wait_for(lambda: part.exists() and part.stat().st_size > MB, timeout=30, what="the download")
        u.launcher.key("alt+F4")
        wait_for(lambda: screen_says(u.launcher, "close_question", "Stop the update?"), timeout=10, step=0.3,
                 what="the question")
        u.launcher.key("Escape")  # No: the launcher stays and the download goes on
        wait_for(lambda: screen_says(u.launcher, "close_no", "Downloading v0.0.8"), timeout=10, step=0.3,
                 what="the panel again")
        self.assertTrue(u.launcher.running())
        u.launcher.key("alt+F4")
        wait_for(lambda: screen_says(u.launcher, "close_question_again", "Stop the update?"), timeout=10, step=0.3,
                 what="the question")
        u.launcher.key("Return")
        self.assertEqual(u.launcher.wait_exit(timeout=30), 0)
        self.assertTrue(part.exists() and part.stat().st_size > MB)
        self.assertFalse(u.applied())

    def test_back_once_unpacking_has_begun_does_nothing(self):
        # thousands of small files make the unpacking and the copy last
        service.make_package("0.0.8", extra={"assets/f%d.dat" % i: b"%d" % i * 50 for i in range(4000)})
        u = self.update = Update()
        self.update.start()
        u.accept("unpack_offer")
        unpacked = u.release.path("cache/update/x")
        wait_for(unpacked.exists, timeout=60, step=0.02, what="the unpacking to begin")
        u.launcher.key("Escape", delay=0.05)

        # a loaded machine may draw the next stage a while after the folder appears: no read,
        # until one shows it, may show the question
        def past_the_download():
            text = read_screen(u.launcher, "unpack_back", settle=0.2)
            self.assertNotIn("Stop the update?", text)
            return u.applied() or any(t in text for t in ("Unpacking", "Backing up", "Copying"))

        wait_for(past_the_download, timeout=30, step=0.2, what="the panel past the download")
        u.launcher.key("Return")  # a Yes to a question, had there been one
        u.wait_applied()


if __name__ == "__main__":
    unittest.main()
