"""End-to-end helper: lays out throwaway release folders, starts the real DuskLauncher.exe
in them under Wine, finds its window, sends real keys and clicks through the X server,
reads what the launcher writes and takes screenshots.

The build folder comes from DUSK_BUILD (CTest sets it), the Wine prefix from WINEPREFIX
(default: the build folder's wineprefix), the folder for screenshots from DUSK_ARTIFACTS
(default: the build folder's artifacts; tests/world.py gives each test one of its own).
Without a DISPLAY an Xvfb of its own is started.
"""
import atexit
import configparser
import os
import re
import shutil
import signal
import subprocess
import tempfile
import time
import unittest
from pathlib import Path

from wine import command_lines, end_prefix, environment, pids_running, prefix_processes, win_path

SOURCE = Path(os.environ.get("DUSK_SOURCE", Path(__file__).resolve().parents[2]))
BUILD = Path(os.environ.get("DUSK_BUILD", SOURCE / "build"))
LAUNCHER_EXE = BUILD / "DuskLauncher.exe"
TOOLS = BUILD / "tools"
ARTIFACTS = Path(os.environ.get("DUSK_ARTIFACTS", BUILD / "artifacts"))
WINDOW_TITLE = "Duskmarrow - Cellforge"

# tesseract's and ImageMagick's OpenMP threads spin while they wait for each other: on a
# loaded machine one read of a screenshot took minutes
os.environ.setdefault("OMP_THREAD_LIMIT", "1")
ENV = environment(os.environ.get("WINEPREFIX", BUILD / "wineprefix"))
# the launcher speaks Windows' language, which Wine takes from these: English for every test
# that does not ask for another, whatever this machine's own language is
for name in ("LC_ALL", "LC_MESSAGES", "LANGUAGE"):
    ENV.pop(name, None)
ENV["LANG"] = "en_US.UTF-8"


def start_xvfb(screen="1920x1080x24"):
    """An X server of this process's own, ended when it exits: its display name. It does not
    reset when its last client leaves (a Wine program connecting then fails every window)."""
    r, w = os.pipe()
    proc = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", screen, "-nolisten", "tcp", "-noreset"],
                            pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(w)
    with os.fdopen(r) as f:
        display = f.readline().strip()
    atexit.register(proc.kill)
    return ":" + display


if not ENV.get("DISPLAY"):
    ENV["DISPLAY"] = start_xvfb()


def wait_for(predicate, timeout=20.0, step=0.1, what="condition"):
    """Polls predicate until it returns something true; returns that, or raises on time-out."""
    end = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > end:
            raise TimeoutError("timed out waiting for " + what)
        time.sleep(step)


# Read-only calls that may be asked again. On a loaded machine xdotool can stall for
# minutes as a new window maps; a fresh connection goes through at once.
XDOTOOL_QUERIES = ("search", "getwindowgeometry")


def xdotool(*args, check=False):
    tries = 4 if args[0] in XDOTOOL_QUERIES else 1
    for attempt in range(tries):
        try:
            r = subprocess.run(["xdotool", *map(str, args)], env=ENV, capture_output=True, text=True,
                               timeout=15 if tries > 1 else 120)
            break
        except subprocess.TimeoutExpired:
            if attempt == tries - 1:
                raise
    if check and r.returncode != 0:
        raise RuntimeError("xdotool %s failed: %s" % (" ".join(map(str, args)), r.stderr))
    return r.stdout


def windows_named(title, visible_only=False):
    args = ["search"] + (["--onlyvisible"] if visible_only else []) + ["--name", "^%s$" % re.escape(title)]
    return [int(w) for w in xdotool(*args).split()]


def geometry(wid):
    """(x, y, width, height) of an X window; LookupError when there is no such window (any more)."""
    out = xdotool("getwindowgeometry", "--shell", wid)
    vals = dict(line.split("=", 1) for line in out.split() if "=" in line)
    if not all(k in vals for k in ("X", "Y", "WIDTH", "HEIGHT")):
        raise LookupError("no X window %s" % wid)
    return int(vals["X"]), int(vals["Y"]), int(vals["WIDTH"]), int(vals["HEIGHT"])


def run_windows(exe, *args, timeout=60, cwd=None):
    """Runs a Windows program under Wine and returns its exit code."""
    r = subprocess.run(["wine", str(exe), *map(str, args)], env=ENV, cwd=cwd, timeout=timeout,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return r.returncode


def end_all_windows_programs():
    """Ends every process of the test prefix and waits for them: a launcher among leftovers
    would hold the single instance into the next test."""
    left = end_prefix(ENV["WINEPREFIX"])
    if left:
        raise RuntimeError("processes of the Wine prefix outlive SIGKILL: %s" % left)


def screenshot_of_area(name, x, y, w, h):
    ARTIFACTS.mkdir(parents=True, exist_ok=True)
    path = ARTIFACTS / (name + ".png")
    subprocess.run(["import", "-window", "root", "-crop", "%dx%d+%d+%d" % (w, h, x, y), "+repage", str(path)],
                   env=ENV, check=True)
    return path


def pixel(png, x, y):
    """The (r, g, b) of one pixel of a PNG, 0 to 255."""
    out = subprocess.run(["convert", str(png), "-crop", "1x1+%d+%d" % (x, y), "-depth", "8", "txt:-"],
                         capture_output=True, text=True, check=True).stdout
    m = re.search(r"#([0-9A-Fa-f]{6})", out)
    h = m.group(1)
    return int(h[0:2], 16), int(h[2:4], 16), int(h[4:6], 16)


def bright_share(png, x, y, w, h, level=0.45):
    """The share (0 to 1) of an area's pixels whose grey level is above level (0 to 1): how
    much of it is drawn in light colours over the dark background."""
    out = subprocess.run(["convert", str(png), "-crop", "%dx%d+%d+%d" % (w, h, x, y), "+repage",
                          "-colorspace", "Gray", "-threshold", "%g%%" % (level * 100), "-format", "%[fx:mean]", "info:"],
                         capture_output=True, text=True, check=True).stdout
    return float(out)


def ocr(png, language="eng"):
    """The text tesseract reads in a screenshot, in a language of its data ("jpn", "rus")."""
    r = subprocess.run(["tesseract", str(png), "-", "--psm", "3", "-l", language], capture_output=True, text=True)
    return r.stdout


def squeezed(words):
    """A text without white space: the reader drops and adds spaces where the ribbons cross it."""
    return "".join(words.split())


# A lit row or button is the panel under white at 0.36 (#686063): a light box that tesseract
# takes for a picture and drops with the text on it. Before reading, the white is taken off
# again inside such boxes (c' = (c - 0.36) / 0.64, what -level 36% does), so what is on them
# reads as on the panel. A box is an area of that colour wider than a glyph's stroke (an edge
# of a glyph passes through the colour too), closed over the text it holds.
LIT = "#686063"


def unlit(png, suffix, *after):
    """The picture with the white taken off inside lit boxes, then the convert options in after,
    as a file beside it named with suffix."""
    out = png.with_name(png.stem + suffix + ".png")
    subprocess.run(["convert", str(png), "(", "+clone", "-level", "36%,100%", ")",
                    "(", "-clone", "0", "-fuzz", "5%", "-fill", "black", "+opaque", LIT, "-fill", "white", "-opaque",
                    LIT, "-morphology", "Open", "Square:3", "-morphology", "Close", "Disk:12", ")",
                    "-composite", *after, str(out)], check=True)
    return out


# characters the reader takes for one another in the launcher's fonts
LOOK_ALIKE = str.maketrans({"l": "1", "I": "1", "|": "1", "O": "0"})


def as_read(text):
    """A text with its look-alike characters made one, for comparing a text the test knows
    (a path, with letters and digits as they happen to come) with what the reader read."""
    return squeezed(text).translate(LOOK_ALIKE)


def ocr_squeezed(png):
    """What tesseract reads on the picture inverted to dark text on light, without white space."""
    return squeezed(ocr(unlit(png, "-inverted", "-negate")))


def read_screen(launcher, name, settle=1.0):
    """The launcher's screen as tesseract reads it, its words one blank apart."""
    return " ".join(ocr(unlit(launcher.screenshot(name, settle=settle), "-unlit")).split())


def screen_says(launcher, name, *texts, settle=1.0):
    """The screen's text when it holds any of texts, else None (for wait_for)."""
    text = read_screen(launcher, name, settle=settle)
    return text if any(t in text for t in texts) else None


class Release:
    """A throwaway release folder: DuskLauncher.exe, tools/install.py and version.txt."""

    def __init__(self, root):
        self.root = Path(root)

    def path(self, rel=""):
        return self.root / rel if rel else self.root

    def win(self, rel=""):
        return win_path(self.path(rel))

    def write(self, rel, data):
        p = self.path(rel)
        p.parent.mkdir(parents=True, exist_ok=True)
        if isinstance(data, str):
            data = data.encode("utf-8")
        p.write_bytes(data)
        return p

    def read(self, rel):
        return self.path(rel).read_bytes()

    def read_if_there(self, rel):
        """The file's bytes, or None while it is missing (an update's renames take a file away
        for an instant before its new one goes in)."""
        try:
            return self.path(rel).read_bytes()
        except FileNotFoundError:
            return None

    def exists(self, rel):
        return self.path(rel).exists()

    def ini(self, name="config.ini"):
        """The INI file as the profile functions wrote it (ANSI or UTF-16 with a BOM)."""
        cp = configparser.ConfigParser(interpolation=None, strict=False)
        cp.optionxform = str
        p = self.path(name)
        if p.exists():
            raw = p.read_bytes()
            text = raw.decode("utf-16") if raw[:2] in (b"\xff\xfe", b"\xfe\xff") else raw.decode("utf-8", "replace")
            cp.read_string(text)
        return cp

    def cleanup(self):
        """Removes the folder; the launcher's logs stay in the artifacts, for whoever reads a failure."""
        for log in self.root.glob("launcher.log*"):
            ARTIFACTS.mkdir(parents=True, exist_ok=True)
            shutil.copy2(log, ARTIFACTS / ("%s-%s" % (self.root.name, log.name)))
        shutil.rmtree(self.root, ignore_errors=True)


def make_release(version="0.0.7", installed=False, parent=None):
    base = Path(parent) if parent else BUILD / "e2e-tmp"
    base.mkdir(parents=True, exist_ok=True)
    rel = Release(tempfile.mkdtemp(prefix="release-", dir=base))
    shutil.copy2(LAUNCHER_EXE, rel.path("DuskLauncher.exe"))
    rel.write("tools/install.py", "# the installer of this release\n")
    if version is not None:
        rel.write("version.txt", version + "\n")
    if installed:
        install_game(rel)
    return rel


def install_game(release):
    """Makes the release count as installed: the game executable and the installer's state."""
    game = TOOLS / "DuskCellforge.exe"
    target = release.path("build-mingw/DuskCellforge.exe")
    target.parent.mkdir(parents=True, exist_ok=True)
    if game.exists():
        shutil.copy2(game, target)
    else:
        target.write_bytes(b"MZ not a real game")
    release.write("game/install_state.json", '{"done": ["extract", "firmware", "build"]}\n')


class Launcher:
    """One DuskLauncher.exe process under Wine, started in a release folder."""

    def __init__(self, release, args=(), exe="DuskLauncher.exe", env=None):
        self.release = release
        self.args = list(args)
        self.exe = release.path(exe)
        self.env = dict(ENV, **(env or {}))
        self.proc = None
        self.wid = None

    def start(self):
        self.proc = subprocess.Popen(["wine", str(self.exe), *self.args], cwd=str(self.release.root), env=self.env,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return self

    def wait_window(self, timeout=30, visible=True):
        """The X window of the launcher, once it shows."""
        try:
            self.wid = wait_for(lambda: (windows_named(WINDOW_TITLE, visible_only=visible) or [None])[0],
                                timeout=timeout, what="the launcher window")
        except TimeoutError as e:
            raise TimeoutError("%s (%s)" % (e, self.state())) from None
        if visible:
            # a loaded machine maps the window well before its first frame: wait for the background,
            # on whichever window of the title shows (one found may be gone by the next look)
            def first_frame():
                for wid in windows_named(WINDOW_TITLE, visible_only=True):
                    try:
                        if self.drawn(wid):
                            return wid
                    except LookupError:
                        continue
                return None
            self.wid = wait_for(first_frame, timeout=timeout, what="the launcher's first frame")
        return self.wid

    def state(self):
        """What a missing window leaves to go by: the process, the windows of that title, what
        the X server answers, and the launchers and servers that run in the prefix."""
        code = self.proc.poll() if self.proc else None
        said = [("the launcher exited with %d" % code) if code is not None else "the launcher runs"]
        r = subprocess.run(["xdotool", "search", "--name", "^%s$" % re.escape(WINDOW_TITLE)], env=ENV,
                           capture_output=True, text=True, timeout=30)
        said.append("windows of its title, mapped or not: %s" % (r.stdout.split() or "none"))
        if r.stderr.strip():
            said.append("xdotool said: " + r.stderr.strip()[:300])
        programs = ["%d %s" % (pid, cmd.strip()) for pid, cmd in sorted(prefix_processes(ENV["WINEPREFIX"]).items())
                    if "DuskLauncher" in cmd or "wineserver" in cmd]
        said.append("launchers and servers of the prefix: " + ("; ".join(programs) or "none"))
        return "; ".join(said)

    def drawn(self, wid=None):
        """True once a frame is on screen: the background's top corner is not black."""
        x, y, w, h = geometry(wid or self.wid)
        return pixel(screenshot_of_area("first-frame-probe", x + 4, y + 4, 1, 1), 0, 0) != (0, 0, 0)

    def visible(self):
        return self.wid in windows_named(WINDOW_TITLE, visible_only=True)

    def key(self, *names, delay=0.15):
        """Real key presses through the X server, one at a time."""
        for n in names:
            xdotool("key", "--window", self.wid, n, check=True)
            time.sleep(delay)

    def to_pixels(self, x, y):
        """A point of the 1280 x 720 layout as window pixels, letterbox included."""
        _, _, w, h = geometry(self.wid)
        s = min(w / 1280.0, h / 720.0)
        return int(round((w - 1280 * s) / 2 + x * s)), int(round((h - 720 * s) / 2 + y * s))

    def click(self, x, y, delay=0.3, button=1):
        px, py = self.to_pixels(x, y)
        xdotool("mousemove", "--window", self.wid, px, py, check=True)
        xdotool("click", "--window", self.wid, button, check=True)
        time.sleep(delay)

    def wheel(self, x, y, notches, delay=0.3):
        """Turns the wheel over a point: down (towards the player) for notches > 0, up for < 0."""
        for _ in range(abs(notches)):
            self.click(x, y, delay=delay, button=5 if notches > 0 else 4)

    def screenshot(self, name, settle=0.5):
        time.sleep(settle)
        x, y, w, h = geometry(self.wid)
        return screenshot_of_area(name, x, y, w, h)

    def running(self):
        return self.proc is not None and self.proc.poll() is None

    def wait_exit(self, timeout=30):
        return self.proc.wait(timeout=timeout)

    def kill(self):
        if self.running():
            self.proc.kill()
            self.proc.wait()


def close_launcher(launcher):
    """Ends a launcher and whatever it started, so the next test starts clean."""
    launcher.kill()
    end_all_windows_programs()


def add_installer(release, scenario_text):
    """Puts the installer's interpreter stand-in in the release as python/python.exe with the
    scenario it plays (see tools/installer_standin.cpp for the instructions). A successful
    'install' instruction copies python/game.exe, the game stand-in when there is one."""
    target = release.path("python/python.exe")
    target.parent.mkdir(parents=True, exist_ok=True)
    shutil.copy2(TOOLS / "python.exe", target)
    game = TOOLS / "DuskCellforge.exe"
    if game.exists():
        shutil.copy2(game, release.path("python/game.exe"))
    release.write("python/scenario.txt", scenario_text)
    return target


def installer_args(release):
    """The tokens the stand-in was started with, or None when it has not run."""
    p = release.path("python/args.txt")
    if not p.exists():
        return None
    return p.read_text(encoding="utf-8").split("\n")[1:-1]


def processes_under(release):
    """Command lines of the running Windows processes started from inside the release folder."""
    needle = release.win().lower()
    return [line for line in command_lines().values() if needle in line.lower()]


def ocr_area(png, x, y, w, h, scale=3):
    """The text tesseract reads in one area of a screenshot, enlarged and turned dark on light
    first, so small or faint text (the log lines' monospace) reads too."""
    path = Path(str(png)[:-4] + "-area.png")
    subprocess.run(["convert", str(png), "-crop", "%dx%d+%d+%d" % (w, h, x, y), "+repage",
                    "-resize", "%d%%" % (scale * 100), "-colorspace", "Gray", "-negate", "-normalize", str(path)],
                   check=True)
    r = subprocess.run(["tesseract", str(path), "-", "--psm", "6"], capture_output=True, text=True)
    return r.stdout


def wait_selected_row(launcher, label, timeout=60):
    """Waits until the menu's list has slid the row named label into the selected place, just
    below the category bar. The list eases a share of the way each frame, so on a loaded
    machine it takes seconds; a click aimed by the layout before then lands on another row."""
    x, y = launcher.to_pixels(370, 300)
    right, bottom = launcher.to_pixels(1000, 346)

    def there():
        shot = launcher.screenshot("selected-row", settle=0.2)
        return squeezed(label) in squeezed(ocr_area(shot, x, y, right - x, bottom - y))
    wait_for(there, timeout=timeout, step=0.2, what="%s slid into the selected place" % label)


class Pad:
    """The controller, played by the project's stand-in XInput library put beside a release's
    launcher (tools/xinput_standin.cpp): start the launcher with env=Pad.ENV, then press."""
    ENV = {"WINEDLLOVERRIDES": "xinput1_4=n;mscoree,mshtml="}  # the DLL beside the program first

    def __init__(self, release):
        shutil.copy2(TOOLS / "xinput" / "xinput1_4.dll", release.path("xinput1_4.dll"))
        self.state = release.path("xinput-state.txt")

    def press(self, *buttons, hold=0.3, gap=0.3):
        """Each button (A, B, Up, Down, Left, Right...) pressed and let go in turn."""
        for b in buttons:
            self.state.write_text(b)
            time.sleep(hold)
            self.state.write_text("")
            time.sleep(gap)


WINDOW_PROBE = TOOLS / "window_probe.exe"
GAME_TITLE = "DuskCellforge"
GAME_CLASS = "cellforge_d3d12"
LAUNCHER_CLASS = "DuskLauncher"


def windows_of_class(cls):
    """How Windows sees the top-level windows of a class: a list of dicts with rect
    (left, top, right, bottom), topmost, visible, iconic and foreground."""
    # the probe answers 0 (windows listed) or 1 (none); any other code means it did not run to
    # its end, which is tried again rather than read as no window
    for attempt in range(3):
        # a file, not a pipe: a wineserver this call starts would hold a pipe open long after
        with tempfile.TemporaryFile(mode="w+") as out:
            code = subprocess.run(["wine", str(WINDOW_PROBE), cls], env=ENV, stdout=out, stderr=subprocess.DEVNULL,
                                  timeout=60).returncode
            out.seek(0)
            text = out.read()
        if code in (0, 1):
            break
    else:
        raise RuntimeError("window_probe.exe did not run to its end, 3 times (exit code %d)" % code)
    found = []
    for line in text.splitlines():
        fields = dict(f.split("=", 1) for f in line.split() if "=" in f)
        if "rect" not in fields:
            continue
        info = {k: v == "1" for k, v in fields.items() if k != "rect"}
        info["rect"] = tuple(int(v) for v in fields["rect"].split(","))
        found.append(info)
    return found


def launcher_pids(release):
    """Linux process ids of the Windows processes running this release's DuskLauncher.exe."""
    return pids_running(release.root, "DuskLauncher.exe")


def window_of_class(cls):
    """The one window of a class, or None when there is none."""
    found = windows_of_class(cls)
    return found[0] if found else None


def set_game_window(release, width, height, x=None, y=None):
    """The size (and place) of the game stand-in's window, read beside it at its start."""
    place = "" if x is None else " %d %d" % (x, y)
    release.write("build-mingw/DuskCellforge.window", "%d %d%s\n" % (width, height, place))


def game_key(*names, delay=0.15):
    """Real key presses to the game stand-in's window."""
    wid = wait_for(lambda: (windows_named(GAME_TITLE, visible_only=True) or [None])[0], what="the game window")
    for n in names:
        xdotool("key", "--window", wid, n, check=True)
        time.sleep(delay)


class ReleaseCase(unittest.TestCase):
    """A test on a throwaway release folder (self.release) and, once started, its launcher
    (self.launcher): after the test the launcher is closed and the folder removed."""
    release = None
    launcher = None

    def tearDown(self):
        if self.launcher:
            close_launcher(self.launcher)
        if self.release:
            self.release.cleanup()


def start_game(release):
    """Starts the game stand-in of a release as the user would, without a launcher."""
    return subprocess.Popen(["wine", str(release.path("build-mingw/DuskCellforge.exe"))],
                            cwd=str(release.path("build-mingw")), env=ENV,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def play_then_open_the_overlay(launcher):
    """Play from the menu, then the game's settings key over the running game: the launcher
    comes back as the overlay, on Settings."""
    launcher.key("Return")  # Play
    wait_for(lambda: window_of_class(GAME_CLASS), timeout=30, what="the game")
    wait_for(lambda: not window_of_class(LAUNCHER_CLASS)["visible"], timeout=30, what="the launcher to hide")
    game_key("F1")
    wait_for(lambda: (lambda w: w["visible"] and w["topmost"])(window_of_class(LAUNCHER_CLASS)), timeout=30,
             what="the overlay")


def open_check_for_updates(launcher):
    """System > Check for updates: System is the last category, the item its third."""
    launcher.key("Right", "Right", "Right", "Right", "Right")
    launcher.key("Down", "Down", "Return")


def put_installer_standin(release, scenario):
    """The release's interpreter is the installer stand-in, acting out scenario."""
    release.path("python").mkdir(parents=True, exist_ok=True)
    shutil.copy2(TOOLS / "python.exe", release.path("python/python.exe"))
    release.write("python/scenario.txt", scenario)
