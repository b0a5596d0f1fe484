"""Every text reads at 4.5:1 at the least against what is behind it, and every focus mark (a lit
row, the button under the mouse) at 3:1 against its panel, measured from screenshots of the real
launcher at 1280 x 720 with the WCAG 2 ratio (contrast.py): the menu's header, tab, rows above and
below the bar, value text and hint line; the choice picker and the package browser, each with a
lit row; a question with the mouse over Yes (a message is the same panel, texts and colours, with
an OK button); the install screen; and the update panel during a download.
ctest: release server
"""
import getpass
import os
import time
import unittest
from pathlib import Path

import release_service as service
from contrast import Picture, mark_contrast, text_contrast
from harness import (ENV, TOOLS, Launcher, ReleaseCase, add_installer, geometry, make_release, open_check_for_updates,
                     read_screen, run_windows, wait_for, xdotool)

TEXT, MARK = 4.5, 3.0
DOWNLOADS = Path(ENV["WINEPREFIX"]) / "drive_c" / "users" / getpass.getuser() / "Downloads" / "contrast-test"

# Places of the 1280 x 720 layout, left, top, right, bottom.
HINT = (40, 676, 940, 700)
MENU_TEXTS = [
    ("the game's title", (40, 28, 540, 52)),
    ("the version under it", (40, 48, 540, 72)),
    ("the clock", (940, 30, 1240, 54)),
    ("the selected tab's label", (240, 236, 420, 264)),
    ("a row above the bar", (372, 96, 1072, 148)),
    ("the selected row", (372, 300, 1072, 352)),
    ("its value text", (374, 348, 1064, 388)),
    ("a row below it", (372, 396, 1072, 448)),
    ("the hint line", HINT),
]
# Above the selected row: nothing there pulses or waves, so it stands still once the bar and the
# list have slid to their places.
STILL = (0, 76, 1280, 288)
# The message and the question (a short text keeps them at their first size), and their buttons.
DIALOG_TEXTS = [("the title", (330, 254, 950, 290)), ("the text", (330, 308, 950, 438))]
YES, NO = (330, 448, 530, 484), (546, 448, 746, 484)


def side_list_top(rows, row_h, apart_h=0):
    """The top of a list beside the menu (the picker, the browser): centred, never above 80."""
    height = 66 + row_h * rows + (12 + apart_h if apart_h else 0) + 30
    return max(360 - height / 2, 80)


def lit_row(top, k, row_h):
    """The highlight of row k, a strip inside it left of its text, and the panel beside it."""
    y = top + 66 + row_h * k
    y0, y1 = y - 4, y + row_h - 6
    return y, (784, y0 + 6, 810, y1 - 6), (763, y0 + 6, 773, y1 - 6)


def inside(box, pad_x, pad_y):
    x0, y0, x1, y1 = box
    return x0 + pad_x, y0 + pad_y, x1 - pad_x, y1 - pad_y


class Contrast(ReleaseCase):
    """What the screens below share; each screen is a class of its own, so they run side by side."""

    def start(self, installed=False, scenario=None):
        self.release = make_release(installed=installed)
        if scenario:
            add_installer(self.release, scenario)
        self.launcher = Launcher(self.release).start()
        self.launcher.wait_window()
        # the window's first size may follow the display; the places here are those of 1280 x 720
        run_windows(TOOLS / "resize_window.exe", "DuskLauncher", 1280, 720)
        wait_for(lambda: geometry(self.launcher.wid)[2:] == (1280, 720), timeout=10, what="a 1280 x 720 window")
        time.sleep(1.0)

    def pixels(self, box):
        x0, y0 = self.launcher.to_pixels(box[0], box[1])
        x1, y1 = self.launcher.to_pixels(box[2], box[3])
        return x0, y0, x1, y1

    def settled(self, screen):
        """The screen once the bar and the list stand still: a slide takes longer on a loaded
        machine, where frames come slowly, and a row halfway through its fade reads faint."""
        def two_alike():
            first = Picture(self.launcher.screenshot("contrast_" + screen, settle=0.3))
            second = Picture(self.launcher.screenshot("contrast_" + screen, settle=0.3))
            return second if first.pixels(self.pixels(STILL)) == second.pixels(self.pixels(STILL)) else None
        return wait_for(two_alike, timeout=60, step=0, what="the menu at its place")

    def measure(self, screen, texts=(), marks=()):
        """Each text of the screen at TEXT and each mark at MARK at the least."""
        shot = self.settled(screen)
        for what, box in texts:
            with self.subTest(screen=screen, text=what):
                r, fg, bg = text_contrast(shot, self.pixels(box))
                print("contrast: %s, %s: %.2f:1" % (screen, what, r))
                self.assertGreaterEqual(r, TEXT, "%s: %.2f:1, %s on %s" % (what, r, fg, bg))
        for what, mark, beside in marks:
            with self.subTest(screen=screen, mark=what):
                r, fg, bg = mark_contrast(shot, self.pixels(mark), self.pixels(beside))
                print("contrast: %s, %s: %.2f:1" % (screen, what, r))
                self.assertGreaterEqual(r, MARK, "%s: %.2f:1, %s against %s" % (what, r, fg, bg))

    def move_to(self, x, y):
        px, py = self.launcher.to_pixels(x, y)
        xdotool("mousemove", "--window", self.launcher.wid, px, py, check=True)



class MenuPickerAndBrowser(Contrast):
    def test_the_menu_the_picker_and_the_browser(self):
        DOWNLOADS.mkdir(parents=True, exist_ok=True)
        for i in range(3):
            p = DOWNLOADS / ("Duskmarrow contrast %d.pkg" % i)
            p.write_bytes(b"PKG")
            t = time.time() - 3600 * i
            os.utime(p, (t, t))
        self.addCleanup(lambda: [p.unlink() for p in DOWNLOADS.glob("*.pkg")])
        self.start()
        key = self.launcher.key
        # a game not yet installed opens on Installation, on Game package: Install below it
        key("Down")
        self.measure("menu", MENU_TEXTS)

        # Settings, Fullscreen picture: two choices, the highlight moved off the stored one
        key("Left", "Left", "Down", "Return", "Down")
        top = side_list_top(2, 40)
        y, mark, beside = lit_row(top, 1, 40)
        self.measure("picker", [
            ("the picker's title", (760, top + 22, 1200, top + 50)),
            ("the lit choice", (816, y + 4, 1176, y + 32)),
            ("another choice", (816, y - 36, 1176, y - 8)),
            ("the picker's hint line", HINT),
        ], [("the lit choice's highlight", mark, beside)])

        # the package browser: three packages and Other location…, the second lit
        key("Escape", "Right", "Right", "Up", "Return")
        wait_for(lambda: (lambda t: "contrast" in t and "Looking" not in t)(
            read_screen(self.launcher, "contrast_browser_listed")), timeout=30, what="the search's end")
        key("Down")
        top = side_list_top(3, 50, 40)
        y, mark, beside = lit_row(top, 1, 50)
        apart = top + 66 + 50 * 3 + 12
        self.measure("browser", [
            ("the lit package's name", (816, y + 1, 1176, y + 23)),
            ("its folder and size", (816, y + 22, 1176, y + 42)),
            ("another package's name", (816, y - 49, 1176, y - 27)),
            ("its folder and size", (816, y - 28, 1176, y - 8)),
            ("Other location", (816, apart + 4, 1176, apart + 32)),
        ], [("the lit package's highlight", mark, beside)])



class Question(Contrast):
    def test_a_question_with_the_mouse_over_a_button(self):
        self.start(installed=True)
        key = self.launcher.key
        key("Right", "Right", "Right", "Down", "Return")  # Installation, Install: "Install again?"
        self.move_to(430, 466)
        self.measure("question", DIALOG_TEXTS + [
            ("Yes under the mouse", inside(YES, 14, 8)),
            ("No", inside(NO, 14, 8)),
        ], [("the button under the mouse", (YES[0] + 3, YES[1] + 12, YES[0] + 12, YES[3] - 12),
             (YES[2] + 3, YES[1] + 12, NO[0] - 3, YES[3] - 12))])



class InstallScreen(Contrast):
    def test_the_install_screen(self):
        scenario = ("say Checking the package\nsay @step 3 5 build Building the game\n"
                    "say cc -O2 -c ppu_recompiled_0412.cpp\nsay @progress 1879048192 4831838208\nsleep 600000\n")
        self.start(installed=True, scenario=scenario)
        self.launcher.key("Right", "Right", "Right", "Down", "Return", "Return")  # Install again? Yes
        wait_for(lambda: "Building" in read_screen(self.launcher, "contrast_install_started"), timeout=30,
                 what="the install screen")
        self.measure("install", [
            ("the title", (230, 184, 1050, 220)),
            ("the step", (230, 242, 1050, 268)),
            ("the run bar's label", (230, 273, 340, 293)),
            ("the step bar's label", (230, 315, 340, 335)),
            ("the amounts", (350, 338, 1050, 360)),
            ("an installer's line, 13 units high", (230, 386, 1050, 404)),
            ("the hint", (230, 526, 1050, 550)),
        ])



class UpdatePanel(Contrast):
    def test_the_update_panel_during_a_download(self):
        self.addCleanup(service.set_answer)
        service.make_package("0.0.8", padding=20000000)
        service.set_answer(tag="v0.0.8", route="slow")
        self.start(installed=True)
        open_check_for_updates(self.launcher)
        wait_for(lambda: "Update to" in read_screen(self.launcher, "contrast_offer"), timeout=30, what="the offer")
        self.launcher.key("Return")
        wait_for(lambda: "MB of" in read_screen(self.launcher, "contrast_downloading"), timeout=30,
                 what="the download's amounts")
        self.measure("update", [
            ("the title", (330, 264, 950, 300)),
            ("the status", (330, 322, 950, 348)),
            ("the amounts", (330, 380, 950, 402)),
            ("the Stop button", (344, 456, 576, 476)),
        ])


if __name__ == "__main__":
    unittest.main()
