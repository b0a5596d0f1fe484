#!/bin/sh
# Drawing benchmark: the launcher's menu against a minimal Direct2D program (the floor),
# side by side in one run under Wine on an Xvfb display of its own.
#   (1) wall time from process start to the first presented frame (the run ends right
#       after it, so the figure includes start-up and shutdown, alike for both);
#   (2) CPU time per frame at 1280 x 720: (CPU of a 1 + N frame run - CPU of a 1 frame run) / N;
#   (3) over the same N frames, the frame rate and the cores in use (CPU time / wall time).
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
# keep the prefix's server and desktop process alive between runs, so no run pays for them
wineserver -p
python3 - "$release" "$frames" "$repeats" <<'PY'
import os, resource, statistics, subprocess, sys, time
release, frames, repeats = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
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
PY
