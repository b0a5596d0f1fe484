#!/usr/bin/env python3
"""Cuts an update off at random moments and checks what it leaves behind.

Each run copies a game folder (0.0.7, with saves) whose DuskLauncher.exe is build/tools/
apply_run.exe, starts that executable under Wine to apply a real 0.0.8 package (the steps
after the download: digest check, unpack, backup, copy, saves check), and kills its process
with SIGKILL after a random delay. Then:
  - no save is lost: gamedata is as it was, or a backup folder holds all of it;
  - the folder has a DuskLauncher.exe that starts (exit code 0) and, once that start has
    settled what it found (undone a plan cut short, or handed over to the staged launcher),
    is the whole old launcher with the old release or the whole new one with the new;
  - a new update run on that folder completes.
Usage: python3 scripts/reliability-update.py [runs] [build folder]   (not part of CI)
"""
import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import zipfile
from pathlib import Path

TOP = Path(__file__).resolve().parent.parent
sys.path.insert(0, str(TOP / "tests" / "e2e"))
from wine import environment, pids_running, tree_digest, win_path  # noqa: E402

RUNS = int(sys.argv[1]) if len(sys.argv) > 1 else 100
BUILD = Path(sys.argv[2]).resolve() if len(sys.argv) > 2 else TOP / "build"
DRIVER = BUILD / "tools" / "apply_run.exe"
ENV = environment(BUILD / "wineprefix")


def make_template(work, old_exe):
    root = work / "template"
    (root / "tools").mkdir(parents=True)
    (root / "DuskLauncher.exe").write_bytes(old_exe)
    (root / "version.txt").write_text("0.0.7")
    (root / "tools" / "install.py").write_text("old installer")
    for i in range(40):
        (root / "gamedata" / f"slot{i % 4}").mkdir(parents=True, exist_ok=True)
        (root / "gamedata" / f"slot{i % 4}" / f"save{i}.dat").write_bytes(os.urandom(20000 + i))
    return root


def make_package(work, new_exe):
    package = work / "release.zip"
    rnd = random.Random(7)
    with zipfile.ZipFile(package, "w", zipfile.ZIP_DEFLATED) as z:
        top = "DuskCellforge-0.0.8/"
        z.writestr(top + "version.txt", "0.0.8")
        z.writestr(top + "tools/install.py", "new installer")
        for i in range(800):  # enough files that the copy takes a while
            data = bytes(rnd.getrandbits(8) for _ in range(2000)) * 40
            z.writestr(f"{top}assets/m{i // 50}/f{i}.pak", data)
        # Windows and Wine list a folder in name order, so "assets" comes before the launcher:
        # a copy in listing order would reach the launcher only after all of it
        z.writestr(top + "DuskLauncher.exe", new_exe)
    return package


def run(root, package, timeout=300):
    return subprocess.run(["wine", str(root / "DuskLauncher.exe"), "apply", win_path(root), win_path(package),
                           "v0.0.8"], env=ENV, capture_output=True, timeout=timeout)


def check(root, old_exe, new_exe, saves):
    """The next start, then what it leaves: the saves, and one release whole with its launcher."""
    problems = []
    exe = root / "DuskLauncher.exe"
    if not exe.is_file():
        return ["no DuskLauncher.exe"], "none"
    # the start undoes a plan cut short, or hands over to the staged launcher, which takes the
    # name and starts it again
    if subprocess.run(["wine", str(exe)], env=ENV, timeout=120).returncode != 0:
        problems.append("DuskLauncher.exe does not start")
    # and whatever it handed over to has ended (the launcher's single instance would keep the
    # next update from starting before that; apply_run has none)
    for _ in range(300):
        if not pids_running(root, "DuskLauncher.exe") and not pids_running(root, "DuskLauncher.exe.new"):
            break
        time.sleep(0.05)
    gamedata = root / "gamedata"
    backups = list((root / "save-backups").glob("*_before_v0.0.8")) if (root / "save-backups").exists() else []
    if tree_digest(gamedata) != saves and not any(tree_digest(b) == saves for b in backups):
        problems.append("saves lost")
    which = {old_exe: "old", new_exe: "new"}.get(exe.read_bytes(), "damaged")
    version = (root / "version.txt").read_text() if (root / "version.txt").exists() else "missing"
    if which == "damaged":
        problems.append("DuskLauncher.exe damaged")
    elif {"old": "0.0.7", "new": "0.0.8"}[which] != version:
        problems.append("the %s launcher with version.txt %s: a mix" % (which, version))
    if (root / "cache" / "changes.journal").exists() or (root / "cache" / "update" / "x").exists():
        problems.append("the start left the change under way")
    return problems, which


def main():
    if not DRIVER.exists():
        sys.exit(f"build first: {DRIVER} is missing")
    work = Path(tempfile.mkdtemp(prefix="dusk-reliability-"))
    try:
        old_exe = DRIVER.read_bytes()
        new_exe = old_exe + b"\0new launcher 0.0.8"  # bytes after the image do not stop it starting
        template = make_template(work, old_exe)
        package = make_package(work, new_exe)
        keys = BUILD / "update-keys" / "key1.pem"
        if keys.exists():  # a build with the tests' keys takes only a signed package (PACKAGE.sig)
            subprocess.run(["sh", str(TOP / "scripts/sign-package.sh"), str(keys), str(package)], check=True,
                           stdout=subprocess.DEVNULL)
        saves = tree_digest(template / "gamedata")

        for attempt in range(2):  # the first run also starts the Wine server
            probe = work / f"probe{attempt}"
            shutil.copytree(template, probe)
            t0 = time.monotonic()
            done = run(probe, package)
            full = time.monotonic() - t0
            if done.returncode != 0:
                sys.exit(f"an uncut update failed: {done.stdout!r} {done.stderr!r}")
        print(f"an uncut update takes {full:.2f} s with a fresh Wine server")

        rnd = random.Random(int(os.environ.get("SEED", "1")))
        outcomes, failures = {}, 0
        for n in range(RUNS):
            root = work / f"run{n}"
            shutil.copytree(template, root)
            delay = rnd.uniform(0, full)
            p = subprocess.Popen(["wine", str(root / "DuskLauncher.exe"), "apply", win_path(root),
                                  win_path(package), "v0.0.8"],
                                 env=ENV, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            time.sleep(delay)
            finished = p.poll() is not None
            if not finished:
                p.send_signal(signal.SIGKILL)
            p.wait()
            problems, which = check(root, old_exe, new_exe, saves)
            t0 = time.monotonic()
            again = run(root, package)
            full = time.monotonic() - t0  # the next cut falls within a run like this one
            if again.returncode != 0 or (root / "version.txt").read_text() != "0.0.8":
                problems.append("the next update did not complete")
            key = ("finished" if finished else "cut") + f", {which} launcher"
            outcomes[key] = outcomes.get(key, 0) + 1
            if problems:
                failures += 1
                print(f"run {n}: cut at {delay:.2f} s: {', '.join(problems)}")
            shutil.rmtree(root, ignore_errors=True)
        print(f"{RUNS} runs, {failures} with problems; the last uncut update took {full:.2f} s")
        for key, count in sorted(outcomes.items()):
            print(f"  {key}: {count}")
        sys.exit(1 if failures else 0)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
