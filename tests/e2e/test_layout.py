"""No text crosses another or leaves the canvas, at every window size a drag can reach and at
96 and 144 DPI; the first window fits its screen, and a drag stops at 960 x 540 logical.

The real launcher runs on X screens of this test's own: one wide enough for a 2560 x 1080
window, a 1920 x 1080 laptop screen at 150 %, and one smaller than the window's least size,
where it opens smaller. The test changes its prefix's DPI (a prefix of its own under CTest,
tests/world.py; it is put back to 96 at the end). At each size, each screen (the menu at the top and the bottom
of a long list, the System category whose tabs reach past the canvas's left side, the choice
picker, the package browser with more packages than it shows, a message) is photographed and
read where nothing but its own text may be: the hint line's band under the list, the header's
band above it, the canvas's sides, and the letterbox bands outside the canvas. The hint line
is read back too: the menu's, the picker's and the browser's own, and none under a message.
"""
import getpass
import os
import shutil
import subprocess
import time
import unittest
from pathlib import Path

import harness
from harness import (ENV, LAUNCHER_CLASS, TOOLS, Launcher, close_launcher, geometry, make_release, ocr_area,
                     run_windows, wait_for, window_of_class)

# Asked of a drag; below the least size (960 x 540 logical) a drag stops there.
SIZES = [(1280, 720), (1024, 768), (800, 600), (2560, 1080), (640, 360)]
LEAST = (960, 540)
PREFIX = Path(ENV["WINEPREFIX"])

# Text is drawn in white, the ribbons in pink: in a pixel's weakest channel (its green) text
# of the list's alpha is at 0.6 and more, where crossing ribbon crests stay under 0.47. In the
# header, where no ribbon runs, even the faintest text (the row above the bar, about 0.5) shows.
TEXT_LEVEL = 0.5
HEADER_LEVEL = 0.25

# Places of the 1280 x 720 layout, left, top, right, bottom. Beside the header's own texts
# (its title and version on the left, the clock on the right) and the hint line's, a band may
# hold nothing drawn.
HEADER_BAND = (0, 0, 1280, 76)
HEADER_TEXTS = [(34, 22, 214, 76), (1060, 24, 1246, 60)]
HINT_BAND = (0, 668, 1280, 720)
HINT_TEXT = (34, 672, 946, 706)
SIDES = [(0, 0, 6, 720), (1274, 0, 1280, 720)]


def set_dpi(dpi):
    """The prefix's display scale, as its next program reads it."""
    for key in (r"HKCU\Control Panel\Desktop", r"HKCC\Software\Fonts"):
        subprocess.run(["wine", "reg", "add", key, "/v", "LogPixels", "/t", "REG_DWORD", "/d", str(dpi), "/f"],
                       env=ENV, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    subprocess.run(["wineserver", "-w"], env=ENV)


def light_share(png, box, allowed, level):
    """The share of a box's pixels whose weakest channel is above level once the allowed boxes
    are blacked out, and the bounding box of those pixels; boxes in pixels."""
    x0, y0, x1, y1 = [int(round(v)) for v in box]
    if x1 - x0 < 1 or y1 - y0 < 1:
        return 0.0, ""
    cmd = ["convert", str(png)]
    for a in allowed:
        cmd += ["-fill", "black", "-draw", "rectangle %d,%d %d,%d" % tuple(int(round(v)) for v in a)]
    cmd += ["-crop", "%dx%d+%d+%d" % (x1 - x0, y1 - y0, x0, y0), "+repage", "-channel", "RGB", "-separate",
            "-evaluate-sequence", "Min", "-threshold", "%g%%" % (level * 100), "-format", "%[fx:mean] %@", "info:"]
    out = subprocess.run(cmd, capture_output=True, text=True, check=True).stdout.split()
    return float(out[0]), (out[1] if len(out) > 1 else "")


class Canvas:
    """The 1280 x 720 canvas in a window of w x h pixels: scaled to fit, centred."""

    def __init__(self, w, h):
        self.w, self.h = w, h
        self.s = min(w / 1280.0, h / 720.0)
        self.ox, self.oy = (w - 1280 * self.s) / 2, (h - 720 * self.s) / 2

    def box(self, b):
        x0, y0, x1, y1 = b
        return (self.ox + x0 * self.s, self.oy + y0 * self.s, self.ox + x1 * self.s, self.oy + y1 * self.s)

    def bands(self):
        """The letterbox bands outside the canvas, a pixel clear of its edge."""
        w, h, ox, oy = self.w, self.h, self.ox, self.oy
        found = []
        if ox >= 2:
            found += [("the left band", (0, 0, ox - 1, h)), ("the right band", (w - ox + 1, 0, w, h))]
        if oy >= 2:
            found += [("the band above", (0, 0, w, oy - 1)), ("the band below", (0, h - oy + 1, w, h))]
        return found


def place_packages(count):
    downloads = PREFIX / "drive_c" / "users" / getpass.getuser() / "Downloads" / "layout-test"
    shutil.rmtree(downloads, ignore_errors=True)
    downloads.mkdir(parents=True)
    for i in range(count):
        p = downloads / ("Duskmarrow (USA) copy %02d.pkg" % i)
        p.write_bytes(b"PKG")
        t = time.time() - 3600 * i
        os.utime(p, (t, t))


def least_at(dpi):
    return LEAST[0] * dpi // 96, LEAST[1] * dpi // 96


def client_box(launcher):
    """The window's client area on the screen, (left, top, right, bottom): the X window of a
    Wine window without a window manager is its client area."""
    x, y, w, h = geometry(launcher.wid)
    return x, y, x + w, y + h


class Layout(unittest.TestCase):
    """The checks on one screen at one DPI; each is a class of its own, so CTest runs them side by side."""
    SCREEN = "2640x1500x24"  # room for 2560 x 1080

    @classmethod
    def setUpClass(cls):
        display = harness.start_xvfb(cls.SCREEN)
        cls.saved_display = ENV.get("DISPLAY")
        # every helper of the harness now reaches this screen
        ENV["DISPLAY"] = display
        place_packages(13)

    @classmethod
    def tearDownClass(cls):
        set_dpi(96)
        harness.end_all_windows_programs()
        ENV["DISPLAY"] = cls.saved_display

    def setUp(self):
        self.release = make_release()
        self.launcher = None

    def tearDown(self):
        if self.launcher:
            close_launcher(self.launcher)
        self.release.cleanup()

    def start_at(self, dpi):
        set_dpi(dpi)
        self.launcher = Launcher(self.release).start()
        self.launcher.wait_window()

    def resize(self, w, h, expect):
        """The window asked to be w x h client pixels, as a drag of its border would: the size
        it has then, once it is the size expected."""
        run_windows(TOOLS / "resize_window.exe", "DuskLauncher", w, h)
        try:
            wait_for(lambda: geometry(self.launcher.wid)[2:] == expect, timeout=5, what="the size %s" % (expect,))
        except TimeoutError:
            pass
        return geometry(self.launcher.wid)[2:]

    def check_screen(self, name, hint_words, dpi, sizes):
        """Every size of sizes (None: as the window is) that a drag can reach, each once."""
        checked = set()
        for asked in sizes:
            if asked:
                expect = tuple(max(a, b) for a, b in zip(asked, least_at(dpi)))
                got = self.resize(*asked, expect)
                self.assertEqual(got, expect, "asked %dx%d at %d dpi, a drag reaches that or the least size" % (
                    asked[0], asked[1], dpi))
            else:
                got = geometry(self.launcher.wid)[2:]
            if got in checked:
                continue
            checked.add(got)
            w, h = got
            shot = self.launcher.screenshot("layout_%s_%dx%d_%d" % (name, w, h, dpi), settle=0.8)
            c = Canvas(*got)
            where = "%s at %dx%d, %d dpi" % (name, w, h, dpi)
            regions = [("the header's band", HEADER_BAND, HEADER_TEXTS, HEADER_LEVEL),
                       ("the hint line's band", HINT_BAND, [HINT_TEXT] if hint_words else [], TEXT_LEVEL)]
            regions += [("the canvas's side", side, [], TEXT_LEVEL) for side in SIDES]
            for what, box, allowed, level in regions:
                with self.subTest(where=where, region=what):
                    share, bbox = light_share(shot, c.box(box), [c.box(a) for a in allowed], level)
                    self.assertEqual(share, 0, "something is drawn there (%s of it, at %s)" % (share, bbox))
            for what, box in c.bands():
                with self.subTest(where=where, region=what + ", outside the canvas"):
                    share, bbox = light_share(shot, box, [], TEXT_LEVEL)
                    self.assertEqual(share, 0, "something is drawn there (at %s)" % bbox)
            if hint_words and c.s >= 0.75:
                with self.subTest(where=where, region="the hint line"):
                    x0, y0, x1, y1 = c.box(HINT_TEXT)
                    read = ocr_area(shot, int(x0), int(y0), int(x1 - x0), int(y1 - y0))
                    for word in hint_words:
                        self.assertIn(word, read, "the hint line says %r" % read)

    def check_every_screen(self, dpi, sizes):
        time.sleep(1.0)
        key = self.launcher.key
        menu, lists = ["Move", "Select", "Back"], ["Move", "Choose", "Back"]
        # a game not yet installed opens on Installation, on Game package
        key("Return")
        time.sleep(2.0)  # the search lists the thirteen packages: eight show
        self.check_screen("browser", lists, dpi, sizes)
        key("Escape", "Right")
        self.check_screen("system", menu, dpi, sizes)  # its tabs reach past the canvas's left side
        key("Left", "Left", "Left")
        self.check_screen("settings_top", menu, dpi, sizes)  # its rows reach past the hint line
        key("Down", "Down", "Down", "Return")
        self.check_screen("volume_picker", lists, dpi, sizes)
        key("Escape", "Down", "Down", "Down", "Down", "Down")
        self.check_screen("settings_bottom", menu, dpi, sizes)  # its rows reach past the header
        key("Return")
        self.check_screen("controls_message", [], dpi, sizes)  # a message: no hint line under it

    def run_at(self, dpi):
        self.start_at(dpi)
        self.assertEqual(geometry(self.launcher.wid)[2:], (1280 * dpi // 96, 720 * dpi // 96),
                         "the first window is 1280 x 720 at the prefix's scale")
        self.check_every_screen(dpi, SIZES)


class At96Dpi(Layout):
    def test_nothing_crosses_the_hint_line_the_header_or_the_canvas_at_96_dpi(self):
        self.run_at(96)


class At144Dpi(Layout):
    def test_nothing_crosses_the_hint_line_the_header_or_the_canvas_at_144_dpi(self):
        self.run_at(144)


class OnALaptopAt150Percent(Layout):
    SCREEN = "1920x1080x24"

    def test_the_first_window_fits_centred_and_16_9_and_a_drag_stops_at_1440_by_810(self):
        self.start_at(144)
        outer = window_of_class(LAUNCHER_CLASS)["rect"]
        left, top, right, bottom = client_box(self.launcher)
        w, h = right - left, bottom - top
        self.assertLess(h, 1080, "1920 x 1080 with its frame does not fit")
        self.assertTrue(outer[0] >= 0 and outer[1] >= 0 and outer[2] <= 1920 and outer[3] <= 1080,
                        "the whole window is on the screen: %s" % (outer,))
        self.assertTrue(outer[1] == 0 or outer[3] == 1080 or outer[0] == 0 or outer[2] == 1920,
                        "as large as fits: %s" % (outer,))
        self.assertAlmostEqual(w / h, 16 / 9, delta=0.002)
        self.assertLessEqual(abs(outer[0] - (1920 - outer[2])), 1, "centred across")
        self.assertLessEqual(abs(outer[1] - (1080 - outer[3])), 1, "and down")
        self.assertEqual(self.resize(640, 360, least_at(144)), least_at(144))


class OnAScreenSmallerThanTheLeastSize(Layout):
    SCREEN = "660x400x24"

    def test_the_window_opens_as_large_as_fits_and_nothing_crosses_at_that_size(self):
        self.start_at(96)
        outer = window_of_class(LAUNCHER_CLASS)["rect"]
        self.assertTrue(outer[0] >= 0 and outer[1] >= 0 and outer[2] <= 660 and outer[3] <= 400, outer)
        w, h = geometry(self.launcher.wid)[2:]
        self.assertLess(w, 660)
        self.assertAlmostEqual(w / h, 16 / 9, delta=0.01)
        self.check_every_screen(96, [None])


if __name__ == "__main__":
    unittest.main()
