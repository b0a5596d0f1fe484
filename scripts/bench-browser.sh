#!/bin/sh
# Package browser benchmark under Wine on an Xvfb display of its own:
#   (1) the search over a tree of 20,000 folders (one root, two levels: 20 folders of 999),
#       with the launcher's bounds and with its time bound lifted;
#   (2) Select on Game package to the first frame that shows the browser, against a menu frame.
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
