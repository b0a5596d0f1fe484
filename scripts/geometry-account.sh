#!/bin/sh
# Accounts for the memory the launcher's process gains while the menu draws under Wine: runs
# the real DuskLauncher.exe in the menu with Wine's d2d trace on, counts the path geometries
# created between two samples of its committed memory, and sets the gain per geometry beside
# what Wine keeps of one released geometry with no launcher at all (tools/geometry_probe.exe).
# Needs the build of scripts/test.sh. Not part of CI.
#   usage: sh scripts/geometry-account.sh [SECONDS]   (default 30)
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
build=$top/build
seconds=${1:-30}
export WINEPREFIX="$build/wineprefix"
. "$top/tests/wine-env.sh"
. "$top/scripts/xvfb.sh"
work=$(mktemp -d "$build/geometry-XXXXXX")
cleanup() { wineserver -k 2>/dev/null || true; kill "$XVFB_PID" 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT

committed() { wine "$build/tools/process_probe.exe" DuskLauncher.exe 2>/dev/null | sed -n '1s/.* committed=\([0-9]*\).*/\1/p'; }
created() { grep -c "Created path geometry" "$work/trace.log" || true; }

cp "$build/DuskLauncher.exe" "$work/"
mkdir -p "$work/tools"
echo "# the installer of this release" >"$work/tools/install.py"
echo 0.0.7 >"$work/version.txt"
(cd "$work" && WINEDEBUG=trace+d2d exec wine DuskLauncher.exe 2>"$work/trace.log" >/dev/null) &
sleep 15  # start-up and the first frames set up what stays anyway
m1=$(committed); n1=$(created)
sleep "$seconds"
m2=$(committed); n2=$(created)
band=$(wine "$build/tools/geometry_probe.exe" 20000 2>/dev/null | sed -n 's/.*bytes_per_geometry=\([0-9.]*\).*/\1/p')
crest=$(wine "$build/tools/geometry_probe.exe" 20000 crest 2>/dev/null | sed -n 's/.*bytes_per_geometry=\([0-9.]*\).*/\1/p')
awk -v s="$seconds" -v m1="$m1" -v m2="$m2" -v n1="$n1" -v n2="$n2" -v band="$band" -v crest="$crest" 'BEGIN {
  n = n2 - n1; gain = m2 - m1
  printf "menu for %d s: committed %d -> %d bytes (+%d), %d path geometries created\n", s, m1, m2, gain, n
  per = n > 0 ? gain / n : 0
  printf "gain per path geometry: %.1f bytes; Wine keeps %s (band) and %s (crest) per released geometry with no launcher\n", per, band, crest
}'
