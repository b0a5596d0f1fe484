#!/bin/sh
# Drawing benchmark: the launcher's menu against a minimal Direct2D program (the floor),
# side by side in one run under Wine on an Xvfb display of its own.
#   (1) wall time from process start to the first presented frame (the run ends right
#       after it, so the figure includes start-up and shutdown, alike for both);
#   (2) CPU time per frame at 1280 x 720: (CPU of a 1 + N frame run - CPU of a 1 frame run) / N;
#   (3) over the same N frames, the frame rate and the cores in use (CPU time / wall time);
#   (4) then the launcher in use (a mouse move every 2 s) for 40 s and left alone: the share of
#       a core it and the Wine server take in use, at the slow pace and at rest, 20 or 30 s each,
#       with the frames its log counts at each pace. BENCH_UI_BEFORE=path/DuskLauncher.exe adds an older launcher's row beside it.
# usage: sh scripts/bench-ui.sh [frames] [repeats]     (LP_NUM_THREADS defaults to 4)
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
build=$top/build
frames=${1:-300}
repeats=${2:-5}
sh "$top/scripts/build.sh" "$build" >/dev/null
. "$top/scripts/bench-desktop.sh"
release=$work
mkdir -p "$release/tools"
cp "$build/DuskLauncher.exe" "$release/"
echo "# installer" >"$release/tools/install.py"
echo "0.0.7" >"$release/version.txt"
cp "$build/tools/d2d_floor.exe" "$release/"
if [ -n "${BENCH_UI_BEFORE:-}" ]; then
  mkdir -p "$release/before/tools"
  cp "$BENCH_UI_BEFORE" "$release/before/DuskLauncher.exe"
  cp "$release/tools/install.py" "$release/before/tools/"
  cp "$release/version.txt" "$release/before/"
fi
# keep the prefix's server and desktop process alive between runs, so no run pays for them
wineserver -p
python3 - "$release" "$frames" "$repeats" "$top/tests/e2e" <<'PY'
import os, re, resource, statistics, subprocess, sys, time
release, frames, repeats = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
sys.path.insert(0, sys.argv[4])
from wine import pids_running, prefix_processes
programs = [("launcher menu", "DuskLauncher.exe"), ("Direct2D floor", "d2d_floor.exe")]

def run(exe, n):
    """Wall seconds and CPU seconds (user + system, all threads) of one run of n frames."""
    env = dict(os.environ, DUSK_EXIT_AFTER_FRAMES=str(n))
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.monotonic()
    subprocess.run(["wine", os.path.join(release, exe)], cwd=release, env=env, check=True, timeout=300,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wall = time.monotonic() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return wall, cpu

for _, exe in programs:
    run(exe, 1)  # warm the file cache and the prefix
print("LP_NUM_THREADS=%s, %d frames, %d repeats, median figures" % (os.environ["LP_NUM_THREADS"], frames, repeats))
print("%-16s %18s %18s %18s %10s %8s" % ("program", "start to frame ms", "CPU ms / frame", "wall ms / frame",
                                          "frames/s", "cores"))
# the programs take turns, so a change in the machine's load falls on both alike
runs = {exe: ([], [], []) for _, exe in programs}
for _ in range(repeats):
    for _, exe in programs:
        first, per_cpu, per_wall = runs[exe]
        w1, c1 = run(exe, 1)
        wn, cn = run(exe, 1 + frames)
        first.append(w1 * 1000)
        per_cpu.append((cn - c1) * 1000 / frames)
        per_wall.append((wn - w1) * 1000 / frames)
for name, exe in programs:
    first, per_cpu, per_wall = runs[exe]
    cpu, wall = statistics.median(per_cpu), statistics.median(per_wall)
    print("%-16s %18.0f %18.1f %18.2f %10.1f %8.2f" % (name, statistics.median(first), cpu, wall, 1000 / wall,
                                                      cpu / wall))

# (4) the launcher in use, then left alone: the share of a core its process (all threads) and
# the prefix's Wine server take, from /proc at the ends of each span. In use a move of the mouse
# every 2 s stands for the player for 40 s, measured from 15 to 35 s after the start; then each
# pace is measured for 30 s from 5 s after the launcher's log says it began (an older launcher
# that logs no pace: 15 s and 65 s after the last move). A last move wakes it, so that its log
# counts the frames drawn at rest too. The X server is asked nothing but the moves meanwhile:
# under heavy load an xdotool search of its windows was seen to hang for minutes.
IN_USE_UNTIL, SPAN = 40, 30
TICK = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    fields = open("/proc/%d/stat" % pid).read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICK


def move_mouse(k):
    """To one of two places over the window (at the screen's top left without a window manager)."""
    subprocess.run(["xdotool", "mousemove", str(400 + 40 * (k % 2)), "600"], timeout=30)


def pace_began(folder, pace):
    """The monotonic time at which launcher.log says this pace began, once it does, else None."""
    for line in log_lines(folder):
        if "menu pace: " + pace in line:
            return time.monotonic() - (time.time() - wall_stamp(line))
    return None


def in_use_then_alone(folder, paced):
    proc = subprocess.Popen(["wine", os.path.join(folder, "DuskLauncher.exe")], cwd=folder,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    started = time.monotonic()
    try:
        time.sleep(5)
        pid = pids_running(folder, "DuskLauncher.exe")[0]
        server = [p for p, cmd in prefix_processes(os.environ["WINEPREFIX"]).items() if "wineserver" in cmd][0]

        def measure(name, start):
            time.sleep(max(0, start - time.monotonic()))
            a, sa, t = cpu_seconds(pid), cpu_seconds(server), time.monotonic()
            time.sleep(SPAN)
            b, sb, u = cpu_seconds(pid), cpu_seconds(server), time.monotonic()
            return name, (b - a) / (u - t) * 100, (sb - sa) / (u - t) * 100

        moves = 0
        while time.monotonic() < started + 15:
            moves += 1
            move_mouse(moves)
            time.sleep(2)
        pa, sa, t = cpu_seconds(pid), cpu_seconds(server), time.monotonic()
        while time.monotonic() < started + 35:
            moves += 1
            move_mouse(moves)
            time.sleep(2)
        pb, sb, u = cpu_seconds(pid), cpu_seconds(server), time.monotonic()
        found = [("in use", (pb - pa) / (u - t) * 100, (sb - sa) / (u - t) * 100)]
        while time.monotonic() < started + IN_USE_UNTIL:
            moves += 1
            move_mouse(moves)
            time.sleep(2)
        last_move = time.monotonic()
        for name, pace, after in (("slow pace", "slow", 15), ("at rest", "rest", 65)):
            began = None
            while paced and began is None and time.monotonic() < last_move + after + 60:
                began = pace_began(folder, pace)
                time.sleep(0.5)
            found.append(measure(name, (began + 5) if began is not None else last_move + after))
        move_mouse(moves + 1)
        time.sleep(2)
        return found
    finally:
        proc.kill()
        subprocess.run(["wineserver", "-k"])
        subprocess.run(["wineserver", "-w"])
        subprocess.run(["wineserver", "-p"])


def wall_stamp(line):
    """The local time a log line was written, as seconds since the epoch."""
    return time.mktime(time.strptime(line[:19], "%Y-%m-%d %H:%M:%S")) + float("0" + line[19:23])


def log_lines(folder):
    try:
        return open(os.path.join(folder, "launcher.log"), encoding="utf-8", errors="replace").read().splitlines()
    except OSError:
        return []


def frame_rates(lines):
    """{pace: the frames of its first stretch and how long it lasted}, from launcher.log's pace lines."""
    rates, since = {}, None
    for line in lines:
        if " started in " in line:  # the folder's log holds the frame runs' starts too
            since = wall_stamp(line)
        m = re.search(r"menu pace: .*?, after (\d+) frames at (full rate|slow|rest)", line)
        if m and since is not None:
            rates.setdefault(m.group(2), "%d frames in %.0f s" % (int(m.group(1)), wall_stamp(line) - since))
            since = wall_stamp(line)
    return rates


print()
print("in use, then left alone: % of one core (launcher / Wine server)")
print("%-16s %22s %22s %22s" % ("program", "in use", "slow pace", "at rest"))
rows = [("launcher", release, True)]
if os.path.isdir(os.path.join(release, "before")):
    rows.append(("launcher before", os.path.join(release, "before"), False))
for name, folder, paced in rows:
    found = in_use_then_alone(folder, paced)
    print("%-16s %22s %22s %22s" % (name, *["%.1f / %.1f" % (c, s) for _, c, s in found]))
    lines = log_lines(folder)
    for line in lines:
        if "menu pace: " in line:
            print("%-16s %s" % ("", line.strip()))
    rates = frame_rates(lines)
    if rates:
        print("%-16s %22s %22s %22s" % ("", rates.get("full rate", ""), rates.get("slow", ""), rates.get("rest", "")))
PY
