#!/usr/bin/env python3
"""Soak and leak check of the real DuskLauncher.exe under Wine and Xvfb.

The launcher runs in an installed throwaway release: first in the menu (stepping between two
categories), then hidden behind the game stand-in, then through a row of installer stand-in
runs, each ending in its result dialog, then through a row of update checks against the
loopback release service, each ending in its dialog. tools/process_probe.exe samples the
launcher's committed private memory, its handles (counted from the system's handle table,
since Wine answers GetProcessHandleCount with 0) and its threads all along; the Linux side
adds the Wine process's anonymous resident memory. Each phase is judged on its own: after a
warm-up, the figures must come back to where they started.

Wine 8's d2d1 keeps the figures of every path geometry after its release (about 1 KB for
one ribbon band: tools/geometry_probe.exe measures it), and the frame rebuilds six of them
each frame, so committed memory climbs while the window draws under Wine and not on
Windows. Handles and threads are judged strictly in every phase, memory strictly in the
hidden phase (nothing is drawn); for the drawing phases the report gives the frame rate
that Wine's per-geometry cost would need to explain the climb.

The launcher is built with the release service on localhost (DUSK_UPDATE_HOST) into
build-soak/, with its own Wine prefix that trusts the test certificate authority.

  python3 scripts/soak.py                       the full run (10 + 10 minutes, 100 + 100 runs)
  python3 scripts/soak.py --menu 60 --hidden 60 --installs 10 --checks 10    a short one
  python3 scripts/soak.py --own-network ...     the same in a network namespace of its own

Writes build-soak/soak/samples.csv and summary.json, prints a table; exits 1 on growth.
"""
import argparse
import csv
import json
import os
import re
import shutil
import subprocess
import sys
import time
import traceback
from pathlib import Path

from measure import in_own_network

TOP = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(TOP / "tests/e2e"))
from wine import environment, pids_running  # noqa: E402

BUILD = TOP / "build-soak"

# phase tolerances once warmed up: a few handles come and go with the dialogs and the
# worker threads; memory may settle a little above its start as the heap finds its size
HANDLE_SLACK = 3
THREAD_SLACK = 1
COMMITTED_SLACK = 2 * 1024 * 1024


def build():
    subprocess.run(["sh", str(TOP / "scripts/build.sh"), str(BUILD), "-DDUSK_UPDATE_HOST=localhost",
                    "DuskLauncher", "dusk_standins"], check=True, stdout=subprocess.DEVNULL)
    env = environment(BUILD / "wineprefix")
    subprocess.run(["sh", str(TOP / "tests/wine-prefix.sh"), str(BUILD / "wineprefix"),
                    str(BUILD / "test-ca/ca.der"), str(BUILD / "tools/trust_ca.exe")], check=True, env=env)
    # that session ran without the soak's display: let it end before the launcher starts
    subprocess.run(["wineserver", "-w"], env=env)


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    p.add_argument("--menu", type=float, default=600, help="seconds in the menu")
    p.add_argument("--hidden", type=float, default=600, help="seconds hidden behind the game")
    p.add_argument("--installs", type=int, default=100, help="installer stand-in runs")
    p.add_argument("--checks", type=int, default=100, help="update checks")
    p.add_argument("--every", type=float, default=15, help="seconds between samples in the timed phases")
    p.add_argument("--warmup", type=int, default=5, help="runs of a row before its baseline is taken")
    p.add_argument("--idle", action="store_true", help="no keys in the menu phase")
    p.add_argument("--no-build", action="store_true")
    p.add_argument("--own-network", action="store_true",
                   help="run in a network namespace of its own (root), clear of other runs' port 443")
    args = p.parse_args()
    if args.own_network:
        if not args.no_build:
            build()
            sys.argv.append("--no-build")
        code = in_own_network(BUILD / "release-server.lock", BUILD / "wineprefix")
        if code is not None:
            return code

    if not args.no_build:
        build()
    os.environ["DUSK_BUILD"] = str(BUILD)
    os.environ["WINEPREFIX"] = str(BUILD / "wineprefix")
    os.environ.setdefault("DUSK_SOURCE", str(TOP))
    import harness as h  # reads DUSK_BUILD when imported

    out = BUILD / "soak"
    out.mkdir(parents=True, exist_ok=True)
    soak = Soak(h, out, args)
    try:
        ok = soak.run()
    except Exception:
        # what was measured before the failure is still worth its table
        traceback.print_exc()
        soak.report()
        ok = False
    finally:
        soak.close()
    return 0 if ok else 1


class Soak:
    def __init__(self, h, out, args):
        self.h = h
        self.out = out
        self.args = args
        self.samples = []
        self.t0 = time.monotonic()
        self.release = None
        self.launcher = None
        self.server = None
        self.dialog_checks = []

    # ---- measuring ----

    def rss_anon(self):
        """The anonymous resident memory of the Linux process that runs the launcher (Wine's
        loader, with the exe on its command line)."""
        pids = pids_running(self.release.root, "DuskLauncher.exe")
        if not pids:
            return -1
        pid = pids[0]
        try:
            m = re.search(r"RssAnon:\s+(\d+) kB", Path("/proc/%d/status" % pid).read_text())
            return int(m.group(1)) * 1024 if m else -1
        except OSError:
            return -1

    def sample(self, phase, step):
        r = subprocess.run(["wine", str(self.h.TOOLS / "process_probe.exe"), "DuskLauncher.exe"], env=self.h.ENV,
                           capture_output=True, text=True, timeout=60)
        fields = {}
        for line in r.stdout.splitlines():
            fields = dict(kv.split("=", 1) for kv in line.split() if "=" in kv)
            break
        if not fields:
            raise RuntimeError("the launcher is not running (probe: %r)" % r.stdout)
        s = {"t": round(time.monotonic() - self.t0, 1), "phase": phase, "step": step,
             "committed": int(fields["committed"]), "handles": int(fields["handles"]),
             "threads": int(fields["threads"]), "rss_anon": self.rss_anon(), "types": fields.get("types", "")}
        self.samples.append(s)
        print("%7.1fs %-8s %4s committed=%6.2f MB handles=%3d threads=%2d rss_anon=%6.1f MB" %
              (s["t"], phase, step, s["committed"] / 2**20, s["handles"], s["threads"], s["rss_anon"] / 2**20),
              flush=True)
        return s

    # ---- driving ----

    def key(self, *names):
        self.launcher.key(*names, delay=0.06)

    def goto(self, cat, item):
        """Category cat, item item, from anywhere in the menu (the bar does not wrap)."""
        self.key(*(["Left"] * 5 + ["Right"] * cat + ["Up"] * 8 + ["Down"] * item))

    def looks_for(self, name, words):
        """Takes a screenshot and reads it: evidence that the dialog really showed."""
        text = self.h.ocr(self.launcher.screenshot("soak-" + name, settle=0.3))
        seen = any(w.lower() in text.lower() for w in words)
        self.dialog_checks.append({"shot": name, "expected": words, "seen": seen})
        return seen

    def python_running(self):
        return bool(pids_running(self.release.root, "python"))

    # ---- phases ----

    def timed(self, phase, seconds, step_keys):
        end = time.monotonic() + seconds
        n = 0
        self.sample(phase, n)
        while time.monotonic() < end:
            time.sleep(max(0.0, min(self.args.every, end - time.monotonic())))
            if step_keys:
                self.key(step_keys[n % len(step_keys)])
            n += 1
            self.sample(phase, n)

    def menu_phase(self):
        self.goto(0, 0)
        self.timed("menu", self.args.menu, [] if self.args.idle else ["Right", "Left"])

    def hidden_phase(self):
        self.goto(0, 0)
        self.key("Return")  # Play: the game stand-in starts and the launcher hides
        self.h.wait_for(lambda: not self.launcher.visible(), timeout=30, what="the launcher to hide")
        self.timed("hidden", self.args.hidden, [])
        self.release.write("build-mingw/DuskCellforge.quit", "")
        self.h.wait_for(self.launcher.visible, timeout=30, what="the launcher to come back")
        (self.release.path("build-mingw/DuskCellforge.quit")).unlink()
        time.sleep(1)
        self.sample("back", 0)  # shown again; judged with no phase

    def install_phase(self):
        python = self.release.path("python/python.exe")
        python.parent.mkdir(parents=True, exist_ok=True)
        shutil.copy2(self.h.TOOLS / "python.exe", python)
        for i in range(self.args.installs):
            fail = i % 2 == 1
            self.release.write("python/scenario.txt", "\n".join([
                "say Duskmarrow installer (soak run %d)" % i,
                "say @step 1 3 check Checking the package",
                "say @progress 1 2",
                "say @step 2 3 build Building the game",
                "say @progress 50 100",
                "say built part %d" % i,
                "say @step 3 3 finish Finishing",
                "say @error The stand-in was told to stop" if fail else "say done",
                "exit %d" % (2 if fail else 0), ""]))
            pid_file = self.release.path("python/standin.pid")
            if pid_file.exists():
                pid_file.unlink()
            self.goto(3, 2)  # Installation, Verify installation
            self.key("Return")
            self.h.wait_for(pid_file.exists, timeout=30, what="installer stand-in %d to start" % i)
            self.h.wait_for(lambda: not self.python_running(), timeout=60, what="installer stand-in %d to end" % i)
            time.sleep(0.4)  # the next pass of the main loop takes the result
            if i % 10 == 0:
                self.looks_for("install-%03d" % i, ["stopped"] if fail else ["Ready to play"])
            self.key("Escape")  # closes the result dialog; does nothing in the menu
            self.sample("install", i + 1)

    def check_phase(self):
        state = BUILD / "release-server"
        state.mkdir(parents=True, exist_ok=True)
        server = [sys.executable, str(TOP / "tools/release_server.py")]
        subprocess.run(server + ["start", "--state", str(state), "--certs", str(BUILD / "test-ca"),
                    "--keys", str(BUILD / "update-keys")], check=True)
        self.server = server + ["stop", "--state", str(state)]
        log = state / "requests.log"

        def requests():
            return len(log.read_text().splitlines()) if log.exists() else 0

        for i in range(self.args.checks):
            newer = i % 2 == 1  # every other answer offers an update, which is declined
            (state / "control.json").write_text(json.dumps({"tag": "v0.0.8" if newer else "v0.0.7"}))
            before = requests()
            self.goto(4, 2)  # System, Check for updates
            self.key("Return")
            self.h.wait_for(lambda: requests() > before, timeout=60, what="update check %d to reach the service" % i)
            time.sleep(0.6)  # the answer, the thread's result, the next pass of the main loop
            if i % 10 == 0:
                self.looks_for("check-%03d" % i, ["Update to"] if newer else ["latest version"])
            self.key("Escape")  # No to the offer, or closes the message
            self.sample("checks", i + 1)
        subprocess.run(self.server)
        self.server = None

    def wine_geometry_cost(self):
        r = subprocess.run(["wine", str(self.h.TOOLS / "geometry_probe.exe"), "20000"], env=self.h.ENV,
                           capture_output=True, text=True, timeout=300)
        m = re.search(r"bytes_per_geometry=([0-9.]+)", r.stdout)
        return float(m.group(1)) if m else None

    def run(self):
        h = self.h
        self.band_bytes = self.wine_geometry_cost()
        print("Wine keeps %s bytes per released ribbon band geometry" % self.band_bytes)
        self.release = h.make_release(version="0.0.7", installed=True, parent=BUILD / "soak-tmp")
        self.launcher = h.Launcher(self.release).start()
        self.launcher.wait_window(timeout=60)
        time.sleep(2)
        if self.args.menu > 0:
            self.menu_phase()
        if self.args.hidden > 0:
            self.hidden_phase()
        if self.args.installs > 0:
            self.install_phase()
        if self.args.checks > 0:
            self.check_phase()
        return self.report()

    # ---- judging ----

    def report(self):
        if not self.samples:
            return True
        with open(self.out / "samples.csv", "w", newline="") as f:
            w = csv.DictWriter(f, fieldnames=list(self.samples[0].keys()))
            w.writeheader()
            w.writerows(self.samples)
        phases = []
        ok = True
        for phase in ["menu", "hidden", "install", "checks"]:
            rows = [s for s in self.samples if s["phase"] == phase]
            if not rows:
                continue
            # rows go on from the warm-up; timed phases warm up over their first sample
            warm = self.args.warmup if phase in ("install", "checks") else 1
            base = rows[min(warm, len(rows) - 1)]
            last = rows[-1]
            growth = {k: last[k] - base[k] for k in ("committed", "handles", "threads", "rss_anon")}
            peak = {k: max(r[k] for r in rows) for k in ("committed", "handles", "threads")}
            good = growth["handles"] <= HANDLE_SLACK and growth["threads"] <= THREAD_SLACK
            drawn = phase != "hidden"
            if not drawn:
                good = good and growth["committed"] <= COMMITTED_SLACK
            ok = ok and good
            seconds = last["t"] - base["t"]
            # per frame: three band geometries (133 points) and three crest lines (67 points)
            per_frame = 3 * self.band_bytes * (1 + 67.0 / 133) if self.band_bytes else None
            implied_fps = (growth["committed"] / seconds / per_frame) if (per_frame and seconds > 0) else None
            phases.append({"phase": phase, "samples": len(rows), "seconds": round(last["t"] - rows[0]["t"], 1),
                           "base": {k: base[k] for k in growth}, "last": {k: last[k] for k in growth},
                           "growth": growth, "peak": peak, "no_growth": good, "drawn": drawn,
                           "committed_per_second": round(growth["committed"] / seconds) if seconds > 0 else None,
                           "fps_that_wine_geometry_cost_implies": round(implied_fps, 1) if implied_fps else None,
                           "base_types": base["types"], "last_types": last["types"]})
        seen = sum(1 for c in self.dialog_checks if c["seen"])
        summary = {"args": vars(self.args), "wine_bytes_per_band_geometry": self.band_bytes, "phases": phases, "dialogs_read": len(self.dialog_checks),
                   "dialogs_seen": seen, "dialog_checks": self.dialog_checks}
        (self.out / "summary.json").write_text(json.dumps(summary, indent=2))
        print()
        print("| phase | samples | seconds | committed MB (base -> last, peak) | handles (base -> last, peak) "
              "| threads (base -> last, peak) | RssAnon MB (base -> last) | committed KB/s (fps Wine's cost implies) "
              "| no growth |")
        print("|---|---|---|---|---|---|---|---|---|")
        mb = lambda v: "%.2f" % (v / 2**20)
        for p in phases:
            b, l, k = p["base"], p["last"], p["peak"]
            rate = p["committed_per_second"]
            fps = p["fps_that_wine_geometry_cost_implies"]
            verdict = "yes" if p["no_growth"] else "NO"
            if p["drawn"] and p["no_growth"]:
                verdict += " (handles, threads)"
            print("| %s | %d | %s | %s -> %s, %s | %d -> %d, %d | %d -> %d, %d | %s -> %s | %s (%s) | %s |" % (
                p["phase"], p["samples"], p["seconds"], mb(b["committed"]), mb(l["committed"]), mb(k["committed"]),
                b["handles"], l["handles"], k["handles"], b["threads"], l["threads"], k["threads"],
                mb(b["rss_anon"]), mb(l["rss_anon"]), "%.1f" % (rate / 1024.0) if rate is not None else "-",
                fps if fps is not None else "-", verdict))
        print("dialogs read back by OCR: %d of %d showed the expected text" % (seen, len(self.dialog_checks)))
        return ok

    def close(self):
        if self.server:
            subprocess.run(self.server)
        if self.launcher:
            self.h.close_launcher(self.launcher)
        if self.release:
            self.release.cleanup()


if __name__ == "__main__":
    sys.exit(main())
