"""Updates the player can trust, on the real launcher with the loopback release service: a
release whose signature is missing, made by a stranger, over other bytes or not a signature at
all is refused before anything is unpacked; one signed with the build's second key goes in;
an older release replayed under a new tag, and a package of another release than its tag, are
refused the same way. The build carries the tests' key1 and key2 (DUSK_TEST_KEYS).
ctest: release server
"""
import unittest

import release_service as service
from harness import Launcher, open_check_for_updates, screen_says, wait_for

NOT_SIGNED = "not signed by the makers"
NOT_NEWER = "not a newer release"


@unittest.skipUnless(service.CARRIES_KEYS, "this build carries no update keys (configure with -DDUSK_TEST_KEYS=ON, "
                                           "as scripts/test.sh does)")
class Trust(service.UpdateCase):
    def setUp(self):
        super().setUp()
        self.release.write("gamedata/slot1.sav", b"save one")
        for name in ("requests.log", "sent.log"):
            (service.STATE / name).unlink(missing_ok=True)

    def start(self):
        self.launcher = Launcher(self.release).start()
        self.launcher.wait_window()

    def accept(self, name, tag):
        wait_for(lambda: screen_says(self.launcher, name, "Update to " + tag), timeout=40, step=0.5, what="the offer")
        self.launcher.key("Return")

    def refused(self, name, text):
        """The message, the folder as it was, nothing unpacked; then the message closed."""
        wait_for(lambda: screen_says(self.launcher, name, text), timeout=60, step=0.5, what="the refusal")
        r = self.release
        self.assertEqual(r.read("version.txt"), b"0.0.7\n")
        self.assertEqual(r.read("gamedata/slot1.sav"), b"save one")
        self.assertFalse(r.exists("cache/update/x"), "nothing was unpacked")
        self.assertFalse(r.exists("DuskLauncher.exe.new"))
        self.assertFalse(r.exists("save-backups"), "no backup was even begun")
        self.launcher.key("Return")  # closes the message; the menu stays on Check for updates

    def check(self, first=False):
        """Check for updates: found in the menu the first time, where the menu stays after that."""
        if first:
            open_check_for_updates(self.launcher)
        else:
            self.launcher.key("Return")

    def log(self):
        return self.release.read_if_there("launcher.log").decode("utf-8", "replace")

    def test_four_bad_signatures_are_refused_and_the_second_key_is_taken(self):
        package = service.make_package("0.0.8")
        self.start()
        for n, mode in enumerate(("stranger", "wrong", "garbage", "none")):
            service.set_answer(signature=mode)
            self.check(first=n == 0)
            self.accept("trust_offer_" + mode, "v0.0.8")
            self.refused("trust_refused_" + mode, NOT_SIGNED)
        self.assertIn("verifies with none of the build's 2 keys", self.log())
        self.assertIn("lists no signature", self.log())
        # with no signature listed the package itself was never fetched
        fetched = [q["path"] for q in service.requests() if q["path"].endswith(".zip")]
        self.assertEqual(len(fetched), 3, fetched)

        service.set_answer(signature="key2")
        self.check()
        self.accept("trust_offer_key2", "v0.0.8")
        wait_for(lambda: self.release.read_if_there("version.txt") == b"0.0.8\n", timeout=90, step=0.2,
                 what="the release signed with the second key")
        self.assertIn(package.name + ".sig", " ".join(q["path"] for q in service.requests()))

    def test_an_old_release_replayed_and_a_package_of_another_release_are_refused(self):
        service.make_package("0.0.6")
        service.make_package("0.0.9")
        self.start()
        # a signed 0.0.6 served as v0.0.9, then a signed 0.0.9 served as v0.0.8
        for n, (name, tag, package) in enumerate((("replay", "v0.0.9", "0.0.6"), ("mix", "v0.0.8", "0.0.9"))):
            service.set_answer(tag=tag, package=service.package_name("v" + package))
            self.check(first=n == 0)
            self.accept("trust_offer_" + name, tag)
            self.refused("trust_refused_" + name, NOT_NEWER)
            self.assertIn("the package holds version %s, the tag says %s" % (package, tag), self.log())


if __name__ == "__main__":
    unittest.main()
