#!/usr/bin/env python3
"""Photographs every screen of the launcher at 1280 x 720, 1024 x 768 and 960 x 540 (the least
size a drag leaves at 100 %) into docs/screenshots/NAME-WxH.png: the menu, a setting with its
two-line description, the choice picker, a message, a yes/no question, the package browser
with more packages than it shows, the install screen, the update offer with the release's
notes, the update panel during a download and the list of the saves' backups; and the menu in
Japanese, Russian and French at 1280 x 720 (menu-ja-1280x720.png ...), from Windows' language.

  python3 scripts/screenshots.py --own-network   (root: the release service binds port 443
                                                   in a network namespace of its own)
  python3 scripts/screenshots.py --languages     (only the menu in the three languages)

It builds the test build (build/, asking the loopback release service) and its Wine prefix as
scripts/test.sh does, and runs under an Xvfb of its own. The update panel is photographed
while the release service stand-in serves a package slowly.
"""
import argparse
import getpass
import os
import shutil
import subprocess
import sys
import time
from pathlib import Path

from measure import in_own_network

TOP = Path(__file__).resolve().parents[1]
BUILD = TOP / "build"
OUT = TOP / "docs" / "screenshots"
SIZES = [(1280, 720), (1024, 768), (960, 540)]
# the menu in these, as Windows' language (Wine takes it from LANG)
LANGUAGES = [("ja", "ja_JP.UTF-8"), ("ru", "ru_RU.UTF-8"), ("fr", "fr_FR.UTF-8")]
sys.path.insert(0, str(TOP / "tests/e2e"))


# the release's notes in the offer: Markdown as the makers write it
NOTES = ("## What's new in v0.0.8\r\n\r\n"
         "- **Faster start**: the menu shows before the controller is found.\r\n"
         "- Saves are backed up before an update, and *Restore saves* puts one back.\r\n"
         "- *Previous version* goes back to the release before, and forward again.\r\n"
         "- The offer shows what a release changes (this text), scrolled with the wheel or the pad.\r\n\r\n"
         "### Fixes\r\n\r\n"
         "- A kill during an update leaves one release or the other, never a mix.\r\n"
         "- The installer's log keeps its last lines after a failed step.\r\n"
         "- Texts that do not fit end in an ellipsis instead of running over.\r\n"
         "- See [the full list](https://example.invalid/changes) for more.\r\n")
# the backups the list shows: some updates, a restore, and saves written during an update
BACKUPS = [("2026-11-02_191204_before_v0.0.7", b"a" * 180000), ("2026-12-20_101533_before_v0.0.8", b"b" * 240000),
           ("2026-12-20_101533_before_v0.0.8_2", b"c" * 240000), ("2026-12-21_083010_changed_during_update", b"d" * 260000),
           ("2026-12-22_214459_before_restore_v0.0.7", b"e" * 250000), ("2026-12-23_090101_before_restore", b"f" * 30000)]


def build():
    subprocess.run(["sh", str(TOP / "scripts/build.sh"), str(BUILD), "-DDUSK_UPDATE_HOST=localhost"], check=True,
                   stdout=subprocess.DEVNULL)
    from wine import environment
    env = environment(BUILD / "wineprefix")
    subprocess.run(["sh", str(TOP / "tests/wine-prefix.sh"), str(BUILD / "wineprefix"),
                    str(BUILD / "test-ca/ca.der"), str(BUILD / "tools/trust_ca.exe")], check=True, env=env)
    subprocess.run(["wineserver", "-w"], env=env)


class Shots:
    def __init__(self, h):
        self.h = h
        self.launcher = None
        self.release = None
        self.downloads = Path(h.ENV["WINEPREFIX"]) / "drive_c" / "users" / getpass.getuser() / "Downloads" / "shots"

    def start(self, installed=False, scenario=None, env=None):
        h = self.h
        self.release = h.make_release(installed=installed)
        if scenario:
            h.add_installer(self.release, scenario)
        self.launcher = h.Launcher(self.release, env=env).start()
        self.launcher.wait_window()
        time.sleep(1.0)

    def stop(self):
        self.h.close_launcher(self.launcher)
        self.release.cleanup()

    def take(self, name, sizes=SIZES):
        for w, h in sizes:
            self.h.run_windows(self.h.TOOLS / "resize_window.exe", "DuskLauncher", w, h)
            self.h.wait_for(lambda: self.h.geometry(self.launcher.wid)[2:] == (w, h), timeout=10, what="the size")
            shot = self.launcher.screenshot("shot-%s-%dx%d" % (name, w, h), settle=1.2)
            OUT.mkdir(parents=True, exist_ok=True)
            shutil.copy2(shot, OUT / ("%s-%dx%d.png" % (name, w, h)))
            print(OUT / ("%s-%dx%d.png" % (name, w, h)))
        self.h.run_windows(self.h.TOOLS / "resize_window.exe", "DuskLauncher", *SIZES[0])

    def place_packages(self, count):
        shutil.rmtree(self.downloads, ignore_errors=True)
        self.downloads.mkdir(parents=True)
        sizes = [4402341478, 4402341478, 3221225472, 1879048192]
        for i in range(count):
            p = self.downloads / ("Duskmarrow (USA) NPUB97531 %s.pkg" % ("copy %d" % i if i else "v1.02"))
            with open(p, "wb") as f:
                f.truncate(sizes[i % len(sizes)])  # sparse: only the size is read
            t = time.time() - 86400 * i
            os.utime(p, (t, t))

    def languages(self):
        for code, lang in LANGUAGES:
            self.start(env={"LANG": lang})
            self.take("menu-" + code, SIZES[:1])
            self.stop()

    def run(self):
        key = lambda *k: self.launcher.key(*k)  # noqa: E731
        self.place_packages(11)
        self.start()
        self.take("menu")
        key("Return")
        time.sleep(2.0)
        self.take("browser")
        key("Escape", "Left", "Left", "Down", "Down", "Down", "Down")
        self.take("settings")  # Resolution, whose description takes two lines
        key("Return")
        self.take("picker")
        key("Escape", "Right", "Right", "Right", "Down", "Down", "Down", "Down", "Down", "Return")
        self.take("message")  # System, About
        self.stop()

        scenario = ("say Checking the package\nsay @step 3 5 build Building the game\n"
                    "say cc -O2 -c ppu_recompiled_0412.cpp\nsay cc -O2 -c ppu_recompiled_0413.cpp\n"
                    "say @progress 1879048192 4831838208\nsleep 600000\n")
        self.start(installed=True, scenario=scenario)
        key("Right", "Right", "Right", "Down", "Return")
        self.take("confirm")  # Install again?
        key("Return")
        time.sleep(2.0)
        self.take("install")
        self.stop()

        import release_service as service
        service.make_package("0.0.8", padding=60000000)
        service.set_answer(tag="v0.0.8", route="slow", body=NOTES)
        self.start(installed=True)
        key("Right", "Right", "Right", "Right", "Down", "Down", "Return")  # System, Check for updates
        self.h.wait_for(lambda: "Update to" in self.h.read_screen(self.launcher, "shot-offer"), timeout=30,
                        what="the offer")
        self.take("offer-notes")
        key("Return")
        self.h.wait_for(lambda: any(q["path"].startswith("/slow/") for q in service.requests()), timeout=30,
                        what="the download")
        time.sleep(3.0)
        self.take("update")
        self.stop()
        service.set_answer()

        self.start(installed=True)
        for name, data in BACKUPS:
            self.release.write("save-backups/" + name + "/slot1.sav", data)
        key("Right", "Right", "Right", "Right", "Down", "Down", "Down", "Return")  # System, Restore saves
        key("Down")
        self.take("backups")
        self.stop()
        shutil.rmtree(self.downloads, ignore_errors=True)
        self.languages()


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    p.add_argument("--no-build", action="store_true")
    p.add_argument("--languages", action="store_true", help="only the menu in the three languages")
    p.add_argument("--own-network", action="store_true",
                   help="run in a network namespace of its own (root), clear of other runs' port 443")
    args = p.parse_args()
    if not args.no_build:
        build()
        sys.argv.append("--no-build")
    if args.own_network:
        code = in_own_network(BUILD / "release-server.lock", BUILD / "wineprefix")
        if code is not None:
            return code
    os.environ["DUSK_BUILD"] = str(BUILD)
    os.environ["WINEPREFIX"] = str(BUILD / "wineprefix")
    os.environ.setdefault("DUSK_SOURCE", str(TOP))
    import harness as h  # reads DUSK_BUILD when imported

    state = BUILD / "release-server"
    server = [sys.executable, str(TOP / "tools/release_server.py")]
    subprocess.run(server + ["start", "--state", str(state), "--certs", str(BUILD / "test-ca"),
                    "--keys", str(BUILD / "update-keys")], check=True)
    shots = Shots(h)
    try:
        if args.languages:
            shots.languages()
        else:
            shots.run()
    finally:
        if shots.launcher:
            h.close_launcher(shots.launcher)
        subprocess.run(server + ["stop", "--state", str(state)])
    return 0


if __name__ == "__main__":
    sys.exit(main())
