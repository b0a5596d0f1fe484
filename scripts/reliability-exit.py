#!/usr/bin/env python3
"""Starts the launcher again and again, lets it draw for a random while (up to 2 s, a key or
two pressed), closes it with Alt+F4 and counts how each process ended: the exit code Wine
gives, -11 for a segmentation fault. Each lane has an Xvfb and a copy of the test prefix of its
own; every program given runs in lanes of its own at the same time, so all meet the same load.
Usage: python3 scripts/reliability-exit.py STARTS LANES [EXE...]   (default: the build's
DuskLauncher.exe; the build of scripts/test.sh; not part of CI)
"""
import collections
import os
import random
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

TOP = Path(__file__).resolve().parent.parent
BUILD = TOP / "build"
os.environ.setdefault("DUSK_BUILD", str(BUILD))
sys.path.insert(0, str(TOP / "tests" / "e2e"))
sys.path.insert(0, str(TOP / "tests"))
import world  # noqa: E402
from wine import end_prefix, environment  # noqa: E402

STARTS = int(sys.argv[1]) if len(sys.argv) > 1 else 40
LANES = int(sys.argv[2]) if len(sys.argv) > 2 else 4
PROGRAMS = [Path(p).resolve() for p in sys.argv[3:]] or [BUILD / "DuskLauncher.exe"]
WINDOW_TITLE = "Duskmarrow - Cellforge"


def xvfb():
    r, w = os.pipe()
    proc = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "1920x1080x24", "-nolisten", "tcp",
                             "-noreset"], pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(w)
    with os.fdopen(r) as f:
        return proc, ":" + f.readline().strip()


def lane(program, work, tally, lock):
    server, display = xvfb()
    prefix = work / "prefix"
    world.copy_prefix(BUILD / "wineprefix-template", prefix)
    env = dict(environment(prefix), DISPLAY=display, LANG="en_US.UTF-8")
    release = work / "release"
    (release / "tools").mkdir(parents=True)
    (release / "DuskLauncher.exe").write_bytes(program.read_bytes())
    (release / "tools" / "install.py").write_text("# the installer\n")
    for _ in range(STARTS):
        proc = subprocess.Popen(["wine", str(release / "DuskLauncher.exe")], cwd=release, env=env,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wid, end = None, time.monotonic() + 60
        while time.monotonic() < end and proc.poll() is None and not wid:
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^%s$" % WINDOW_TITLE],
                                   env=env, capture_output=True, text=True).stdout.split()
            wid = found[0] if found else None
            time.sleep(0.05)
        if wid:
            time.sleep(random.uniform(0.2, 2.0))
            for name in random.choice([[], ["Right"], ["Down"], ["Right", "Down"]]) + ["alt+F4"]:
                subprocess.run(["xdotool", "key", "--window", wid, name], env=env, capture_output=True)
        try:
            how = "exit %d" % proc.wait(timeout=30)
        except subprocess.TimeoutExpired:
            how = "still running 30 s after Alt+F4"
            proc.kill()
        with lock:
            tally[how if wid else "no window, then " + how] += 1
        end_prefix(prefix)
    server.kill()


def main():
    tallies = {p: collections.Counter() for p in PROGRAMS}
    lock = threading.Lock()
    with tempfile.TemporaryDirectory(dir=BUILD) as tmp:
        lanes = [threading.Thread(target=lane, args=(p, Path(tmp) / ("%d-%d" % (n, i)), tallies[p], lock))
                 for n, p in enumerate(PROGRAMS) for i in range(LANES)]
        for t in lanes:
            t.start()
        for t in lanes:
            t.join()
    for p in PROGRAMS:
        print("%s: %d starts in %d lanes, load at the end %s" % (p, STARTS * LANES, LANES,
                                                                open("/proc/loadavg").read().split()[0]))
        for how, n in tallies[p].most_common():
            print("  %4d  %s" % (n, how))


if __name__ == "__main__":
    main()
