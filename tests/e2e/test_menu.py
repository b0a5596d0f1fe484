"""The menu on the real executable with real keys and clicks: the picker stores a choice
in config.ini, tabs and rows answer the mouse, Logs makes its folder, screenshots of the
menu, a message and the picker show the frame where it belongs, and a release folder that
cannot be written to says so when a setting is chosen."""
import glob
import os
import subprocess
import unittest
import zipfile
from pathlib import Path

from harness import (BUILD, ENV, TOOLS, Launcher, as_read, bright_share, close_launcher, geometry, make_release,
                     ocr_area, ocr_squeezed, pixel, run_windows, screen_says, squeezed, wait_for, wait_selected_row)

# Logical layout points (the window is 1280 x 720 at 100 %, so they are pixels too).
HIGHLIGHT = (1040, 340)   # inside the selected row's highlight, right of its texts
BESIDE = (1140, 340)      # the same height, right of the highlight: background only
TOP, BOTTOM = (640, 8), (640, 712)
PANEL = (300, 488)        # inside the dialog panel, below its hint line
PICKER_PANEL = (1190, 300)
# x, y, width, height of the icon boxes of the selected category and item at rest, and of
# an empty stretch of background between the header and the bar
CATEGORY_ICON_BOX = (270, 170, 120, 64)
ITEM_ICON_BOX = (296, 300, 64, 52)
EMPTY_BOX = (600, 90, 120, 64)


def brightness(rgb):
    return sum(rgb)


class Menu(unittest.TestCase):
    def setUp(self):
        self.release = make_release()
        self.launcher = Launcher(self.release).start()
        self.launcher.wait_window()

    def tearDown(self):
        close_launcher(self.launcher)
        self.release.cleanup()

    def assertNear(self, rgb, expected, tolerance, what):
        for got, want in zip(rgb, expected):
            self.assertLessEqual(abs(got - want), tolerance, "%s: %s, expected about %s" % (what, rgb, expected))

    def test_the_menu_frame_draws_its_background_highlight_and_texts(self):
        self.assertEqual(geometry(self.launcher.wid)[2:], (1280, 720))
        shot = self.launcher.screenshot("menu", settle=1.5)
        top, bottom = pixel(shot, *TOP), pixel(shot, *BOTTOM)
        self.assertGreater(top[0], top[1] + 15, "the gradient's top is magenta-red: %s" % (top,))
        self.assertGreater(brightness(top), brightness(bottom) + 40, "the gradient darkens downwards")
        lit, beside = pixel(shot, *HIGHLIGHT), pixel(shot, *BESIDE)
        for a, b in zip(lit, beside):
            self.assertGreater(a, b + 5, "the selected row is highlighted: %s against %s" % (lit, beside))
        text = ocr_squeezed(shot)
        for words in ("Duskmarrow", "Installation", "Game package", "Choose your PSN package"):
            self.assertIn(squeezed(words), text)

    def test_without_the_icon_font_the_selected_category_and_item_show_their_icons(self):
        # no Wine prefix has the icon font, so these are the launcher's own shapes
        self.launcher.key("Left", "Left")  # Settings, whose items all have icons
        shot = self.launcher.screenshot("menu_icons", settle=1.5)
        self.assertEqual(bright_share(shot, *EMPTY_BOX), 0, "nothing light on the bare background")
        for box, what in ((CATEGORY_ICON_BOX, "the selected category's icon"), (ITEM_ICON_BOX, "the selected item's icon")):
            share = bright_share(shot, *box)
            self.assertGreater(share, 0.015, "%s is drawn: %.4f of its box is light" % (what, share))
            self.assertLess(share, 0.4, "%s is lines, not a filled box: %.4f" % (what, share))
        # the check mark of the picker, on the stored choice (Windowed, the first row)
        self.launcher.key("Return")
        shot = self.launcher.screenshot("menu_picker_check", settle=1.0)
        top = 360 - (96 + 40 * 2) / 2
        check = (774, int(top + 66 - 6), 38, 44)  # left of the row texts, which start at 816
        self.assertGreater(bright_share(shot, *check), 0.015, "the check mark is drawn")
        self.assertEqual(bright_share(shot, check[0], check[1] + 40, 38, 44), 0, "the second row has no check")

    def test_the_picker_for_screen_stores_fullscreen_in_config_ini(self):
        # the game is not installed, so the menu opens on Installation, two to the right of Settings
        self.launcher.key("Left", "Left", "Return")
        shot = self.launcher.screenshot("menu_picker", settle=1.0)
        self.assertNear(pixel(shot, *PICKER_PANEL), (18, 6, 11), 4, "the picker's panel")
        self.assertIn("Fullscreen", ocr_squeezed(shot))
        self.assertFalse(self.release.exists("config.ini"))
        self.launcher.key("Down", "Return")
        wait_for(lambda: self.release.ini().get("Display", "Mode", fallback="") == "fullscreen", timeout=10,
                 what="Mode=fullscreen in config.ini")
        shot = self.launcher.screenshot("menu_after_picker", settle=1.0)
        self.assertIn("Fullscreen", ocr_squeezed(shot), "the value text under Screen shows the new choice")

    def test_a_tab_click_then_two_clicks_on_a_row_open_about(self):
        # the System tab, right of Installation; the row boxes are System's once a frame has drawn it
        self.launcher.click(490, 200, delay=1.5)
        wait_selected_row(self.launcher, "Game folder")
        self.launcher.click(600, 600)  # the fifth row, Support the project: selects it
        wait_selected_row(self.launcher, "Support the project")
        self.launcher.click(600, 412)  # About's, the row below the selected one at the top: selects it
        wait_selected_row(self.launcher, "About")
        shot = self.launcher.screenshot("menu_about_selected", settle=1.0)
        self.assertIn(squeezed("Duskmarrow Cellforge v0.0.7. Windows only."), ocr_squeezed(shot))
        self.launcher.click(600, 340)   # the selected row, now at the top: runs it
        shot = self.launcher.screenshot("menu_message", settle=1.0)
        self.assertNear(pixel(shot, *PANEL), (18, 6, 11), 4, "the dialog's panel")
        outside = pixel(shot, 1200, 600)
        self.assertLess(brightness(outside), 60, "the menu is dimmed behind the dialog: %s" % (outside,))
        text = ocr_squeezed(shot)
        self.assertIn("About", text)
        self.assertIn(squeezed("not affiliated"), text)
        self.launcher.click(50, 50)     # a click anywhere closes a message
        shot = self.launcher.screenshot("menu_after_message", settle=1.0)
        self.assertGreater(brightness(pixel(shot, *HIGHLIGHT)), brightness(pixel(shot, *BESIDE)) + 15,
                           "back to the menu with its highlight")

    def test_a_wide_window_centres_the_menu_and_fills_its_bands_with_the_background(self):
        self.assertEqual(run_windows(TOOLS / "resize_window.exe", "DuskLauncher", 1800, 540), 0)
        wait_for(lambda: geometry(self.launcher.wid)[2:] == (1800, 540), timeout=10, what="the new size")
        shot = self.launcher.screenshot("menu_wide", settle=1.5)
        band = pixel(shot, 60, 8)  # the left band, at the top
        self.assertGreater(band[0], band[1] + 10, "the gradient fills the band: %s" % (band,))
        lit, beside = pixel(shot, *self.launcher.to_pixels(*HIGHLIGHT)), pixel(shot, *self.launcher.to_pixels(*BESIDE))
        self.assertGreater(brightness(lit), brightness(beside) + 15, "the highlight moved with the scaled canvas")
        self.launcher.click(490, 200, delay=1.0)  # the System tab, through the scale and the letterbox
        wait_selected_row(self.launcher, "Game folder")
        self.launcher.click(600, 600)             # the fifth row; the list slides it up to the top
        wait_selected_row(self.launcher, "Support the project")
        self.launcher.click(600, 412)             # About's, the row below it, the same way
        wait_selected_row(self.launcher, "About")
        self.launcher.click(600, 340)             # runs it
        shot = self.launcher.screenshot("menu_wide_message", settle=1.0)
        self.assertIn("About", ocr_squeezed(shot))
        dimmed = pixel(shot, 60, 8)
        self.assertLess(brightness(dimmed), brightness(band) * 0.6, "the dim covers the band: %s" % (dimmed,))

    def test_logs_makes_the_out_folder(self):
        self.assertFalse(self.release.exists("out"))
        self.launcher.key("Right", "Down", "Return")  # System, Logs
        wait_for(lambda: self.release.path("out").is_dir(), timeout=10, what="the out folder")


class LongValueTexts(unittest.TestCase):
    """A value text too long for its row takes a second line; beyond two it is cut, and a path
    keeps its last folder."""

    def setUp(self):
        deep = BUILD / "e2e-tmp" / ("a-folder-with-a-long-name-" * 3) / ("and-another-one-below-it-" * 3)
        self.release = make_release(parent=deep)
        self.launcher = Launcher(self.release).start()
        self.launcher.wait_window()

    def tearDown(self):
        close_launcher(self.launcher)
        self.release.cleanup()

    def test_the_game_folders_path_takes_two_lines_and_keeps_the_release_folder(self):
        path = self.release.win()
        self.assertGreater(len(path), 180, "a path longer than the row's two lines")
        self.launcher.key("Right")  # from Installation to System, on its Game folder
        shot = self.launcher.screenshot("menu_long_path", settle=1.5)
        # the value's two lines lie at 348..388 under the selected row at 300; its highlight
        # ends at 392 and the next row's text begins below 400
        band = [max(pixel(shot, x, y)) for x in range(380, 1060, 6) for y in (394, 397, 400)]
        self.assertLess(max(band), 150, "nothing drawn under the value's two lines")
        lines = squeezed(ocr_area(shot, 370, 344, 700, 46))
        # the path begins with the build folder's, named as it happens to be (a clone named after a
        # commit reads with a digit too many now and then): its drive and first folder, then on
        # to this test's own long folder
        self.assertTrue(as_read(lines).startswith(as_read(path[:6])), "the path's start shows: %s" % lines)
        self.assertIn(as_read("a-folder-with-a-long-name-a-folder"), as_read(lines),
                      "the path runs on to its long folder")
        # the folder's name is random (the reader may take an l for a 1): its start will do
        self.assertIn("release-", lines[-len(self.release.root.name) - 4:], "and the release's own folder, at its end")
        self.assertNotIn("and-another-one-below-it-and-another-one-below-it-and-another", lines, "the path is cut")


SAVE = b"the bytes of a save, which no support file holds"


def desktops():
    """The Desktop folders of the Wine prefix's users (the shared one of Public aside)."""
    return [Path(d) for d in glob.glob(os.path.join(ENV["WINEPREFIX"], "drive_c", "users", "*", "Desktop"))
            if Path(d).parent.name != "Public"]


def support_files():
    return [p for d in desktops() for p in d.glob("DuskLauncher-support-*.zip*")]


class SupportFile(unittest.TestCase):
    """System > Make a support file, chosen with keys: a zip on the Desktop that Python's
    zipfile reads, with the logs and listings and none of the saves."""

    def setUp(self):
        for p in support_files():
            p.unlink()
        self.release = make_release(installed=True)
        self.release.write("gamedata/slot1.sav", SAVE)
        self.release.write("save-backups/2026-01-02_030405_before_v0.0.7/slot1.sav", SAVE)
        self.release.write("config.ini", "[Display]\r\nMode=windowed\r\n")
        self.launcher = Launcher(self.release).start()
        self.launcher.wait_window()

    def tearDown(self):
        close_launcher(self.launcher)
        self.release.cleanup()
        for p in support_files():
            p.unlink()

    def selected_row(self, name):
        """What the reader makes of the selected row's label and value text."""
        shot = self.launcher.screenshot(name, settle=0.8)
        return squeezed(ocr_area(shot, 360, 290, 820, 100)).lower()

    def test_the_item_writes_a_zip_to_the_desktop_with_the_logs_and_no_save(self):
        self.assertEqual(len(desktops()), 1, "one user's Desktop in the prefix")
        self.launcher.key("Right")  # the game is installed: from Game to Settings, ... to System
        self.launcher.key("Right", "Right", "Right")
        # the row is found by what it says, so that rows other changes add above it do not matter
        for i in range(12):
            if "supportfile" in self.selected_row("support_row_%d" % i):
                break
            self.launcher.key("Down")
        else:
            self.fail("no Make a support file row under System")
        self.launcher.key("Return")
        made = wait_for(lambda: [p for p in support_files() if p.suffix == ".zip"], timeout=30, what="the support file")
        self.assertEqual(len(made), 1)
        self.assertRegex(made[0].name, r"^DuskLauncher-support-\d{4}-\d\d-\d\d_\d{6}\.zip$")
        self.assertEqual([p for p in support_files() if p.suffix != ".zip"], [], "no side file left")
        with zipfile.ZipFile(made[0]) as z:
            self.assertIsNone(z.testzip(), "every entry's CRC-32 holds")
            names = set(z.namelist())
            self.assertTrue({"launcher.log", "version.txt", "config.ini", "release-folder.txt", "save-backups.txt",
                             "system.txt"} <= names, names)
            for name in names:
                self.assertNotIn(SAVE, z.read(name), "a save's bytes in " + name)
            self.assertIn(b"chose System > Make a support file", z.read("launcher.log"))
            self.assertIn(b"gamedata\\slot1.sav\t%d bytes" % len(SAVE), z.read("release-folder.txt"))
            self.assertIn(b"System DPI: 96", z.read("system.txt"))
        wait_for(lambda: screen_says(self.launcher, "support_message", "none of your saves"), timeout=20,
                 what="the message that says where the file is")
        log = self.release.read("launcher.log").decode("utf-8")
        self.assertIn('message "Support file": The support file is saved as C:\\users\\', log)
        self.assertIn(made[0].name + ".", log)


class ReadOnlyReleaseFolder(unittest.TestCase):
    def setUp(self):
        self.release = make_release()
        self.launcher = None
        # Wine run as root enforces no folder rights: the folder is made immutable instead
        if subprocess.run(["chattr", "+i", str(self.release.root)], capture_output=True).returncode != 0:
            self.release.cleanup()
            self.skipTest("chattr +i is refused here")

    def tearDown(self):
        subprocess.run(["chattr", "-i", str(self.release.root)])
        if self.launcher:
            close_launcher(self.launcher)
        self.release.cleanup()

    def test_a_setting_chosen_says_it_could_not_be_saved_and_the_menu_shows_what_is_stored(self):
        self.launcher = Launcher(self.release).start()
        self.launcher.wait_window()
        self.launcher.key("Left", "Left", "Return", "Down", "Return")  # Settings, Screen, Fullscreen
        text = wait_for(lambda: (lambda t: t if squeezed("could not be saved") in t else None)(
            ocr_squeezed(self.launcher.screenshot("not_saved", settle=1.0))), timeout=20, what="the message")
        self.assertIn(squeezed("the game folder cannot be written to"), text)
        self.launcher.key("Return")
        text = ocr_squeezed(self.launcher.screenshot("not_saved_closed", settle=1.0))
        self.assertIn(squeezed("Windowed"), text, "the value the (missing) file holds")
        self.assertFalse(self.release.exists("config.ini"))
