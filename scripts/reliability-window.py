#!/usr/bin/env python3
"""Starts the real launcher again and again on an X server that many short-lived clients
come and go from (as a test's xdotool and screenshot calls do), once with the server
resetting whenever its last client leaves (Xvfb's default) and once with -noreset, and
counts how the starts went: a window, or an exit before any window with the Windows error
codes launcher.log names. Each start follows a wineserver -k, so every start brings up a
new Wine desktop process, as the first start of a test did.
Usage: python3 scripts/reliability-window.py [starts per lane] [lanes]   (defaults 40 and 4;
the build of scripts/test.sh; not part of CI)
"""
import collections
import os
import re
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

TOP = Path(__file__).resolve().parent.parent
STARTS = int(sys.argv[1]) if len(sys.argv) > 1 else 40
LANES = int(sys.argv[2]) if len(sys.argv) > 2 else 4
BUILD = TOP / "build"
os.environ.setdefault("DUSK_BUILD", str(BUILD))
sys.path.insert(0, str(TOP / "tests" / "e2e"))
sys.path.insert(0, str(TOP / "tests"))
import world  # noqa: E402
from wine import environment  # noqa: E402

WINDOW_TITLE = "Duskmarrow - Cellforge"


def xvfb(reset):
    r, w = os.pipe()
    args = ["Xvfb", "-displayfd", str(w), "-screen", "0", "1920x1080x24", "-nolisten", "tcp"]
    proc = subprocess.Popen(args + ([] if reset else ["-noreset"]), pass_fds=(w,),
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(w)
    with os.fdopen(r) as f:
        return proc, ":" + f.readline().strip()


def lane(reset, work, tally, lock):
    server, display = xvfb(reset)
    prefix = work / "prefix"
    world.copy_prefix(BUILD / "wineprefix-template", prefix)
    env = dict(environment(prefix), DISPLAY=display)
    release = work / "release"
    (release / "tools").mkdir(parents=True)
    (release / "DuskLauncher.exe").write_bytes((BUILD / "DuskLauncher.exe").read_bytes())
    (release / "tools" / "install.py").write_text("# the installer\n")
    stop = threading.Event()

    def churn():
        while not stop.is_set():
            subprocess.run(["xdotool", "getmouselocation"], env=env, capture_output=True)

    threading.Thread(target=churn, daemon=True).start()
    for _ in range(STARTS):
        (release / "launcher.log").unlink(missing_ok=True)
        proc = subprocess.Popen(["wine", str(release / "DuskLauncher.exe")], cwd=release, env=env,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        end, how = time.monotonic() + 30, "no window in 30 s"
        while time.monotonic() < end:
            if proc.poll() is not None:
                how = "exit %d" % proc.returncode
                break
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^%s$" % WINDOW_TITLE],
                                   env=env, capture_output=True, text=True).stdout.split()
            if found:
                how = "window"
                break
            time.sleep(0.05)
        time.sleep(0.3)
        log = (release / "launcher.log").read_text(errors="replace") if (release / "launcher.log").exists() else ""
        codes = sorted(set(re.findall(r"window could not be made .*?Windows error (\d+)", log)))
        made = re.findall(r"window was made at attempt (\d+)", log)
        key = how + (" (Windows error %s)" % ", ".join(codes) if codes else "") + \
            (" after attempt %s" % made[0] if made else "")
        with lock:
            tally[key] += 1
        proc.kill()
        subprocess.run(["wineserver", "-k"], env=env)
        world.end_prefix(prefix)
    stop.set()
    server.kill()


def main():
    for reset in (True, False):
        tally, lock = collections.Counter(), threading.Lock()
        with tempfile.TemporaryDirectory(dir=BUILD) as tmp:
            lanes = [threading.Thread(target=lane, args=(reset, Path(tmp) / str(i), tally, lock)) for i in range(LANES)]
            for t in lanes:
                t.start()
            for t in lanes:
                t.join()
        print("Xvfb %s, %d starts in %d lanes, load %s:" % ("resetting" if reset else "-noreset", STARTS * LANES,
                                                             LANES, open("/proc/loadavg").read().split()[0]))
        for key, n in tally.most_common():
            print("  %4d  %s" % (n, key))


if __name__ == "__main__":
    main()
