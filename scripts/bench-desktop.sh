#!/bin/sh
# Sourced by the benchmarks that draw: an Xvfb of their own, the build's Wine prefix and its
# environment, llvmpipe's thread count (LP_NUM_THREADS, 4 unless set) alike for every program
# measured, and a work folder $work that goes at exit with the display and the prefix's programs.
# Needs $top and $build.
. "$top/scripts/xvfb.sh"
export WINEPREFIX="$build/wineprefix"
. "$top/tests/wine-env.sh"
export LP_NUM_THREADS="${LP_NUM_THREADS:-4}"
sh "$top/tests/wine-prefix.sh" "$WINEPREFIX"
work=$(mktemp -d)
cleanup() { wineserver -k 2>/dev/null || true; kill "$XVFB_PID" 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT
