#!/bin/sh
# Package browser benchmark under Wine on an Xvfb display of its own:
#   (1) the search over a tree of 20,000 folders (one root, two levels: 20 folders of 999),
#       with the launcher's bounds and with its time bound lifted;
#   (2) Select on Game package to the first frame that shows the browser, against a menu frame;
#   (3) a fast folder beside a drive that takes 3 s a look-up: the fast folder's first row, the
#       search done with what it has, a stop; and the real launcher quitting (Alt+F4) with the
#       browser open over such a drive, to its process's end, against the menu alone.
# usage: sh scripts/bench-browser.sh [rounds]        (LP_NUM_THREADS defaults to 4)
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
build=$top/build
rounds=${1:-5}
sh "$top/scripts/build.sh" "$build" >/dev/null
cmake --build "$build" --target bench_browser >/dev/null
. "$top/scripts/bench-desktop.sh"
python3 - "$work/tree" <<'PY'
import os, sys
root = sys.argv[1]
for i in range(20):
    for j in range(999):
        os.makedirs(os.path.join(root, "d%02d" % i, "e%03d" % j))
    # a package at the far end of each top folder
    open(os.path.join(root, "d%02d" % i, "e998", "p%02d.pkg" % i), "wb").write(b"PKG")
PY
mkdir -p "$work/release/tools"
echo "# installer" >"$work/release/tools/install.py"
echo "0.0.7" >"$work/release/version.txt"
win() { printf 'Z:%s\n' "$(printf '%s' "$1" | sed 's|/|\\|g')"; }
echo "$(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg), LP_NUM_THREADS=$LP_NUM_THREADS"
echo "search over 20,001 folders (root, 20, 20 x 999), $rounds rounds; the first round reads a cold tree:"
wine "$build/tools/bench_browser.exe" search "$(win "$work/tree")" 2 "$rounds"
python3 - "$work/tree" "$rounds" <<'PY'
import os, statistics, sys, time
root, rounds = sys.argv[1], int(sys.argv[2])
def walk():
    folders, level = 0, [root]
    for depth in range(3):
        nxt = []
        for d in level:
            folders += 1
            with os.scandir(d) as it:
                nxt += [e.path for e in it if e.is_dir(follow_symlinks=False)]
        level = nxt
    return folders
ms = []
for _ in range(rounds):
    t0 = time.monotonic(); n = walk(); ms.append((time.monotonic() - t0) * 1000)
print("%-44s median %7.0f ms  folders %d" % ("native floor: Python os.scandir, same walk", statistics.median(ms), n))
PY
echo "opening the browser, 30 rounds:"
wine "$build/tools/bench_browser.exe" frame "$(win "$work/release")" 30
mkdir -p "$work/fast" "$work/slow"
echo "PKG" >"$work/fast/fast.pkg"
echo "PKG" >"$work/slow/slow.pkg"
echo "beside a drive at 3 s a look-up, 5 rounds:"
wine "$build/tools/bench_browser.exe" slow "$(win "$work/fast")" "$(win "$work/slow")" 3000 5
cp "$build/DuskLauncher.exe" "$work/release/"
DUSK_BUILD=$build DUSK_SOURCE=$top python3 - "$work/release" <<'PY'
import os, sys, statistics, time
sys.path.insert(0, os.path.join(os.environ["DUSK_SOURCE"], "tests", "e2e"))
from harness import Launcher, Release
from wine import win_path
release = Release(sys.argv[1])
for what, browser in (("the menu alone", False), ("the browser over a slow drive", True)):
    took = []
    for _ in range(3):
        env = {"DUSK_SLOW_LOOKUPS": "3000;" + win_path(release.root)} if browser else {}
        launcher = Launcher(release, env=env).start()
        launcher.wait_window()
        time.sleep(1)
        if browser:
            launcher.key("Return")
            time.sleep(2.5)
        t0 = time.monotonic()
        launcher.key("alt+F4", delay=0)
        launcher.wait_exit(timeout=120)
        took.append(time.monotonic() - t0)
    print("Alt+F4 to the process's end, %-30s median %5.2f s (%s)" % (
        what, statistics.median(took), ", ".join("%.2f" % t for t in took)))
PY
