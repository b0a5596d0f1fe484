#!/bin/sh
# The whole test suite: installs what is missing, builds, makes the Wine prefix and runs
# every test under Wine, side by side, one job per core (DUSK_TEST_JOBS=N to choose), on an
# Xvfb display of its own; the tests with windows of their own have worlds of their own
# (tests/world.py).
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
build=$top/build
sh "$top/scripts/setup.sh"
# the launcher under test asks the loopback release stand-in, not the real service
sh "$top/scripts/build.sh" "$build" -DDUSK_UPDATE_HOST=localhost -DDUSK_TEST_KEYS=ON
. "$top/scripts/xvfb.sh"
export WINEPREFIX="$build/wineprefix"
cleanup() { wineserver -k 2>/dev/null || true; kill "$XVFB_PID" 2>/dev/null || true; }
trap cleanup EXIT
cd "$build"
ctest --output-on-failure -j "${DUSK_TEST_JOBS:-$(nproc)}" "$@"
