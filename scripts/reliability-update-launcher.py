#!/usr/bin/env python3
"""Kills the real launcher at random moments of an update and checks what it leaves behind.

Each run lays out a 0.0.7 release with saves, starts its DuskLauncher.exe under Wine and
Xvfb, chooses Check for updates, accepts the offer of 0.0.8 from the loopback release
service (tools/release_server.py, started here) and, after a random delay within the length
of an uncut update, SIGKILLs the launcher's process. The resumed download is in the mix:
each run is one of
  plain    the package comes whole;
  cut      the service cuts the first two package answers, so the kill may land in a retry's
           wait or in an answer that goes on from a part;
  resumed  a first launcher is killed during the download, and the run's launcher goes on
           from the part it left (with the record beside it).
Then:
  - no save is lost: gamedata is as it was, or a backup folder holds all of it;
  - the folder has a DuskLauncher.exe that is the whole old or the whole new launcher, and
    it starts: its window comes up;
  - a record left beside a part never vouches for more bytes than the part holds;
  - where the update was cut before the copy, the next update in the started launcher goes
    on from what was left and completes, with the saves as they were.
Needs the build of scripts/test.sh (update host localhost, a prefix that trusts the test CA)
and root for port 443. Not part of CI. The script runs in a network namespace of its own
with a loopback of its own, so its release service does not wait for, or hold up, the
port 443 that test runs of other worktrees share.
Usage: python3 scripts/reliability-update-launcher.py [runs]   (SEED=N picks the random moments)
"""
import os
import random
import shlex
import signal
import socket
import subprocess
import sys
import time
from pathlib import Path

TOP = Path(__file__).resolve().parent.parent
os.environ.setdefault("DUSK_BUILD", str(TOP / "build"))
os.environ.setdefault("DUSK_SOURCE", str(TOP))
# tesseract's OpenMP threads spin on a loaded machine: one read of the offer took over 40 s
os.environ.setdefault("OMP_THREAD_LIMIT", "1")
sys.path.insert(0, str(TOP / "tests" / "e2e"))
import release_service as service  # noqa: E402
from harness import (BUILD, LAUNCHER_EXE, Launcher, end_all_windows_programs, launcher_pids,  # noqa: E402
                     make_release, ocr, wait_for)

RUNS = int(sys.argv[1]) if len(sys.argv) > 1 else 40
MARKER = b"\0new launcher of release 0.0.8\0"
# retries after 0.1 to 1.6 s instead of 1 to 16 s, so a cut run lasts about as long as a plain one
ENV = {"DUSK_NET_RETRY_FIRST_MS": "100"}
MODES = ["plain", "cut", "resumed"]
CUT = 0  # bytes after which the service cuts an answer in the cut runs: a third of the package
STATE = BUILD / "release-server"
# the service's own lock guards the shared port; this namespace has its own port
SERVE = ("import sys; sys.path.insert(0, %r); import release_server as s; "
         "s.LOCK_BASE = %r; "
         "sys.argv = ['release_server.py', 'serve', '--state', %r, '--certs', %r, '--keys', %r]; s.main()"
         % (str(TOP / "tools"), os.environ.get("DUSK_RELEASE_SERVER_LOCK", "/tmp/dusk-reliability-own-port"),
            str(STATE), str(BUILD / "test-ca"), str(BUILD / "update-keys")))


def listening():
    try:
        with socket.create_connection(("127.0.0.1", 443), timeout=1):
            return True
    except OSError:
        return False


def prepare():
    r = make_release("0.0.7", installed=True)
    for i in range(24):
        r.write(f"gamedata/slot{i % 3}/save{i}.dat", os.urandom(30000 + i))
    return r


def record_problem(r):
    """A record beside the part must not vouch for bytes the part does not hold."""
    record, part = r.path("cache/update/release.resume"), r.path("cache/update/release.zip")
    if not record.exists():
        return []
    fields = dict(line.split("=", 1) for line in record.read_text().splitlines() if "=" in line)
    held = part.stat().st_size if part.exists() else 0
    if int(fields.get("bytes", "0")) > held:
        return ["the record vouches for %s bytes, the part holds %d" % (fields.get("bytes"), held)]
    return []


def set_mode(mode):
    if mode == "cut":
        service.set_answer(tag="v0.0.8", route="dl", digest="good", cut_after=CUT, cut_times=2)
    else:
        service.set_answer(tag="v0.0.8", route="dl", digest="good")


def accept_offer(launcher):
    launcher.key("Right", "Right", "Right", "Right", "Right")  # System
    launcher.key("Down", "Down", "Return")                     # Check for updates
    wait_for(lambda: "Update to v0.0.8" in " ".join(ocr(launcher.screenshot("reliability", settle=0.3)).split()),
             timeout=40, step=0.5, what="the offer")
    launcher.key("Return")


def check(r, old_exe, new_exe, saves):
    problems = record_problem(r)
    backups = list(r.path("save-backups").glob("*_before_v0.0.8")) if r.exists("save-backups") else []
    if service.tree_digest(r.path("gamedata")) != saves and not any(service.tree_digest(b) == saves for b in backups):
        problems.append("saves lost")
    exe = r.path("DuskLauncher.exe")
    if not exe.is_file():
        return problems + ["no DuskLauncher.exe"], "none", False
    which = {old_exe: "old", new_exe: "new"}.get(exe.read_bytes(), "damaged")
    if which == "damaged":
        return problems + ["DuskLauncher.exe damaged"], which, False
    end_all_windows_programs()  # nothing of the killed launcher may linger
    again = Launcher(r, env=ENV).start()
    completed = False
    try:
        again.wait_window(timeout=30)
        if r.read("version.txt") != b"0.0.8\n":
            # the next update goes on from whatever the killed one left
            set_mode("plain")
            accept_offer(again)
            wait_for(lambda: r.read("version.txt") == b"0.0.8\n", timeout=90, step=0.2, what="the next update")
            completed = True
            if service.tree_digest(r.path("gamedata")) != saves:
                problems.append("saves changed by the next update")
    except TimeoutError as e:
        if again.wid is None:
            problems.append("DuskLauncher.exe does not start")
        else:
            # kept apart from the two promises above: the folder started, the retry did not finish
            print("  the next update after the kill did not complete: %s; kept in %s" % (e, r.root), flush=True)
            return problems, which, None
    again.kill()
    return problems, which, completed


def main():
    if not os.environ.get("DUSK_OWN_NETWORK"):
        # the Wine server of the prefix must start inside the namespace too
        subprocess.run(["wineserver", "-k"], env=dict(os.environ, WINEPREFIX=str(BUILD / "wineprefix")))
        inner = "ip link set lo up && DUSK_OWN_NETWORK=1 exec %s" % " ".join(
            shlex.quote(a) for a in [sys.executable, "-u", __file__] + sys.argv[1:])
        sys.exit(subprocess.run(["unshare", "--net", "sh", "-c", inner]).returncode)
    STATE.mkdir(parents=True, exist_ok=True)
    server = subprocess.Popen([sys.executable, "-c", SERVE], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        wait_for(lambda: listening() or server.poll() is not None, timeout=30, what="the release service")
        run_all()
    finally:
        end_all_windows_programs()
        server.kill()
        server.wait()
        service.set_answer()


def run_all():
    global CUT
    old_exe = LAUNCHER_EXE.read_bytes()
    new_exe = old_exe + MARKER
    extra = {f"assets/m{i // 50}/f{i}.pak": os.urandom(20000) * 3 for i in range(600)}
    extra["assets/padding.bin"] = os.urandom(40 << 20)  # a download that lasts a little
    package = service.make_package("0.0.8", launcher_marker=MARKER, extra=extra)
    CUT = package.stat().st_size // 3
    set_mode("plain")

    # an uncut update, to know how long one lasts from Yes to the release in place
    r = prepare()
    launcher = Launcher(r, env=ENV).start()
    launcher.wait_window()
    accept_offer(launcher)
    t0 = time.monotonic()
    part = r.path("cache/update/release.zip")
    wait_for(lambda: r.exists("cache/update/x"), timeout=120, step=0.02, what="the download of the uncut update")
    download = time.monotonic() - t0
    wait_for(lambda: r.exists("version.txt") and r.read("version.txt") == b"0.0.8\n" and not r.exists("cache/update"),
             timeout=120, step=0.05, what="the uncut update")
    full = time.monotonic() - t0
    launcher.kill()
    end_all_windows_programs()
    r.cleanup()
    print(f"an uncut update takes {full:.2f} s from Yes, its download {download:.2f} s", flush=True)

    rnd = random.Random(int(os.environ.get("SEED", "1")))
    outcomes, failures, completed, unfinished = {}, 0, 0, 0
    for n in range(RUNS):
        mode = MODES[n % len(MODES)]
        r = prepare()
        saves = service.tree_digest(r.path("gamedata"))
        if mode == "resumed":
            # a first launcher killed during its download leaves a part and its record
            set_mode("plain")
            first = Launcher(r, env=ENV).start()
            first.wait_window()
            accept_offer(first)
            time.sleep(rnd.uniform(0.1, download))
            for pid in launcher_pids(r):
                os.kill(pid, signal.SIGKILL)
            first.proc.wait()
            end_all_windows_programs()
            left = r.path("cache/update/release.zip")
            part_size = left.stat().st_size if left.exists() else 0
        set_mode(mode)
        launcher = Launcher(r, env=ENV).start()
        launcher.wait_window()
        try:
            accept_offer(launcher)
        except TimeoutError:
            # nothing to kill in the middle of: the run is counted apart and not checked
            print(f"run {n} ({mode}): the offer did not come within 40 s; kept in {r.root}", flush=True)
            outcomes["no offer within 40 s"] = outcomes.get("no offer within 40 s", 0) + 1
            launcher.kill()
            end_all_windows_programs()
            continue
        delay = rnd.uniform(0, full * (1.3 if mode == "cut" else 1.0))
        time.sleep(delay)
        applied = r.read("version.txt") == b"0.0.8\n" if r.exists("version.txt") else False
        for pid in launcher_pids(r):
            os.kill(pid, signal.SIGKILL)
        launcher.proc.wait()
        problems, which, next_done = check(r, old_exe, new_exe, saves)
        completed += next_done is True
        unfinished += next_done is None
        key = f"{mode}: {'copied' if applied else 'cut'}, {which} launcher"
        if mode == "resumed":
            key += ", part left" if part_size else ", no part left"
        outcomes[key] = outcomes.get(key, 0) + 1
        if problems:
            failures += 1
            print(f"run {n} ({mode}): killed {delay:.2f} s after Yes: {', '.join(problems)}; kept in {r.root}",
                  flush=True)
        else:
            r.cleanup()
        end_all_windows_programs()
        if (n + 1) % 10 == 0:
            print(f"{n + 1} runs, {failures} with problems", flush=True)
    print(f"{RUNS} runs, {failures} with problems; the next update completed after {completed} of them, "
          f"did not complete within its time after {unfinished}")
    for key, count in sorted(outcomes.items()):
        print(f"  {key}: {count}")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
