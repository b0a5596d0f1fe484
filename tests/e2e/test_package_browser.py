"""The package browser on the real executable, with the menu keys only: a package put in
the prefix's Downloads is listed, chosen with Select, stored in launcher.ini and handed to
the installer by Install; a DLC zip the same through Add DLC; the Linux home's Downloads
is searched too; a download still in progress is listed but not chosen; a slow drive holds
back neither the browser nor the launcher's exit; "Other location…" opens the system's
dialog, which the controller's B closes; Back changes nothing."""
import getpass
import os
import shutil
import subprocess
import tempfile
import time
import unittest
from pathlib import Path

from harness import (ENV, Launcher, Pad, add_installer, close_launcher, install_game, installer_args, make_release,
                     ocr_squeezed, squeezed, wait_for, win_path, windows_named)

PREFIX = Path(ENV["WINEPREFIX"])
USER_DIR = PREFIX / "drive_c" / "users" / getpass.getuser()
GAME_TITLE = "Choose the game's PSN package (.pkg)"
DLC_TITLE = "Choose the DLC (its zip with the .pkg)"
PKG_NAME = "Duskmarrow (USA) browser-test.pkg"


class PackageBrowser(unittest.TestCase):
    def setUp(self):
        self.release = make_release()
        self.placed = []
        # a Linux home of its own, so nothing of the machine's is listed
        self.home = Path(tempfile.mkdtemp(prefix="home-", dir=str(self.release.root.parent)))
        self.launcher = None

    def tearDown(self):
        if self.launcher:
            close_launcher(self.launcher)
        for p in self.placed:
            if p.exists():
                p.unlink()
        shutil.rmtree(self.home, ignore_errors=True)
        self.release.cleanup()

    def place(self, folder, name, data=b"PKG", age=0):
        path = folder / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(data)
        if age:
            t = time.time() - age
            os.utime(path, (t, t))
        self.placed.append(path)
        return path

    def start(self, env=None):
        self.launcher = Launcher(self.release, env=dict(env or {}, HOME=str(self.home))).start()
        self.launcher.wait_window()
        time.sleep(1.0)

    def browser_text(self, name):
        return ocr_squeezed(self.launcher.screenshot(name, settle=1.5))

    def test_a_package_in_downloads_is_chosen_with_select_stored_and_handed_to_the_installer(self):
        add_installer(self.release, "say @step 1 1 extract Extracting the package\nexit 0\n")
        pkg = self.place(USER_DIR / "Downloads", PKG_NAME, b"P" * 4096)
        older = self.place(USER_DIR / "Downloads" / "old", "older copy.pkg", age=86400)
        self.start()
        self.launcher.key("Return")  # Installation opens on Game package
        text = self.browser_text("package_browser")
        self.assertIn(squeezed(GAME_TITLE), text)
        self.assertIn(squeezed("browser-test.pkg"), text)
        self.assertIn(squeezed("Downloads · 4 KB"), text.replace("-", "·"))
        self.assertIn(squeezed("older copy.pkg"), text)
        self.assertIn(squeezed("Other location"), text)
        self.launcher.key("Return")  # the newest, highlighted first
        stored = wait_for(lambda: self.release.ini("launcher.ini").get("Paths", "Package", fallback=None),
                          timeout=10, what="the package in launcher.ini")
        self.assertEqual(stored.lower(), ("C:\\users\\%s\\Downloads\\%s" % (getpass.getuser(), PKG_NAME)).lower())
        self.assertTrue(older.exists())
        self.launcher.key("Down", "Return")  # Install
        args = wait_for(lambda: installer_args(self.release), timeout=30, what="the installer to start")
        self.assertEqual(args[-1], "--pkg=" + stored)

        # opened again, the stored package is the one marked and highlighted
        wait_for(lambda: "Readytoplay" in self.browser_text("package_browser_after_install"), timeout=30,
                 what="the end of the run")
        # close the message; the menu went to Game, Installation kept Install highlighted
        self.launcher.key("Return", "Right", "Right", "Right", "Up", "Return")
        self.assertIn(squeezed("browser-test.pkg"), self.browser_text("package_browser_again"))

    def test_add_dlc_lists_a_zip_and_starts_the_installer_with_it(self):
        install_game(self.release)
        add_installer(self.release, "say @step 1 1 dlc Adding the DLC\nexit 0\n")
        zip_path = self.place(USER_DIR / "Downloads" / "dlc", "Duskmarrow Extra Costumes.zip", b"PK" * 100)
        self.start()
        self.launcher.key("Right", "Right", "Return")  # an installed game opens on Game: Settings, DLC
        text = self.browser_text("dlc_browser")
        self.assertIn(squeezed(DLC_TITLE), text)
        self.assertIn(squeezed("Extra Costumes.zip"), text)
        self.launcher.key("Return")
        args = wait_for(lambda: installer_args(self.release), timeout=30, what="the installer to start")
        self.assertEqual(args[-1].lower(), ("--dlc=C:\\users\\%s\\Downloads\\dlc\\%s" % (
            getpass.getuser(), zip_path.name)).lower())

    def test_the_linux_homes_downloads_is_searched_through_the_root_drive(self):
        self.place(self.home / "Downloads", "from the linux home.pkg")
        self.start()
        self.launcher.key("Return")
        self.assertIn(squeezed("from the linux home.pkg"), self.browser_text("browser_linux_home"))
        self.launcher.key("Return")
        stored = wait_for(lambda: self.release.ini("launcher.ini").get("Paths", "Package", fallback=None),
                          timeout=10, what="the package in launcher.ini")
        self.assertEqual(stored, win_path(self.home / "Downloads" / "from the linux home.pkg"))

    def test_a_download_still_in_progress_is_listed_dimmed_and_the_newest_whole_package_is_chosen(self):
        whole = self.place(USER_DIR / "Downloads", "older whole copy.pkg", b"P" * 4096, age=3600)
        self.place(USER_DIR / "Downloads", PKG_NAME, b"")  # a browser's placeholder, the newest
        self.place(USER_DIR / "Downloads", PKG_NAME + ".part", b"P" * 1000)
        self.start()
        self.launcher.key("Return")
        text = self.browser_text("browser_download_in_progress")
        self.assertIn(squeezed("browser-test.pkg"), text)
        self.assertIn(squeezed("still downloading"), text)
        self.launcher.key("Return")
        stored = wait_for(lambda: self.release.ini("launcher.ini").get("Paths", "Package", fallback=None),
                          timeout=10, what="the package in launcher.ini")
        self.assertEqual(stored.lower(), ("C:\\users\\%s\\Downloads\\%s" % (getpass.getuser(), whole.name)).lower())

    def test_a_slow_drive_holds_back_only_itself_and_quitting_does_not_wait_for_it(self):
        self.place(USER_DIR / "Downloads", PKG_NAME)
        # every look-up in the release folder, a root of its own off the system drive, takes a minute
        self.start(env={"DUSK_SLOW_LOOKUPS": "60000;" + self.release.win()})
        self.launcher.key("Return")
        time.sleep(3)  # past the browser's 2 s
        text = self.browser_text("browser_beside_a_slow_drive")
        self.assertIn(squeezed("browser-test.pkg"), text)
        self.assertNotIn(squeezed("Looking for packages"), text)
        self.launcher.key("alt+F4")
        self.assertEqual(self.launcher.wait_exit(timeout=20), 0, "the launcher ends long before the drive answers")
        log = self.release.read("launcher.log").decode("utf-8")
        self.assertIn(" closed", log, "it shut down in order")
        self.assertNotIn("package search of " + self.release.win() + ":", log, "the slow worker never reported")

    def test_nothing_found_says_where_to_copy_and_other_location_opens_the_system_dialog(self):
        self.start()
        self.launcher.key("Return")
        text = self.browser_text("browser_nothing_found")
        self.assertIn(squeezed("No packages found in Downloads"), text)
        self.launcher.key("Return")  # "Other location…", the only row
        dialog = wait_for(lambda: windows_named(GAME_TITLE), timeout=30, what="the system's file dialog")
        self.assertTrue(dialog)
        subprocess.run(["xdotool", "key", "--window", str(dialog[0]), "Escape"], env=ENV)
        wait_for(lambda: not windows_named(GAME_TITLE), timeout=30, what="the dialog to close")
        self.assertFalse(self.release.exists("launcher.ini"))
        self.assertTrue(self.launcher.running())

    def test_with_a_controller_alone_other_location_opens_the_dialog_and_b_closes_it(self):
        pad = Pad(self.release)
        self.start(env=Pad.ENV)
        pad.press("A")  # Installation opens on Game package
        text = self.browser_text("browser_for_the_controller")
        self.assertIn(squeezed("Opens the system's file dialog (B closes it)"), text)
        pad.press("A")  # "Other location…", the only row
        wait_for(lambda: windows_named(GAME_TITLE), timeout=30, what="the system's file dialog")
        time.sleep(1.0)
        pad.press("B")
        wait_for(lambda: not windows_named(GAME_TITLE), timeout=30, what="B to close the dialog")
        self.assertFalse(self.release.exists("launcher.ini"))
        pad.press("A")  # the menu again, on Game package: the browser opens once more
        self.assertIn(squeezed(GAME_TITLE), self.browser_text("browser_after_the_dialog"))

    def test_back_closes_the_browser_and_leaves_everything_as_it_was(self):
        self.place(USER_DIR / "Desktop", PKG_NAME)
        self.release.write("launcher.ini", "[Paths]\r\nPackage=C:\\elsewhere\\mine.pkg\r\n")
        before = self.release.read("launcher.ini")
        self.start()
        self.launcher.key("Return")
        self.assertIn(squeezed("browser-test.pkg"), self.browser_text("browser_before_back"))
        self.launcher.key("Down", "Escape")
        text = self.browser_text("browser_after_back")
        self.assertNotIn(squeezed(GAME_TITLE), text)
        self.assertIn(squeezed("mine.pkg"), text)  # the Game package item's value, unchanged
        self.assertEqual(self.release.read("launcher.ini"), before)


if __name__ == "__main__":
    unittest.main()
