#!/bin/sh
# The whole test suite: installs what is missing, builds, makes the Wine prefix and runs
# every test under Wine on an Xvfb display of its own.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
build=$top/build
sh "$top/scripts/setup.sh"
# the launcher under test asks the loopback release stand-in, not the real service
sh "$top/scripts/build.sh" "$build" -DDUSK_UPDATE_HOST=localhost
. "$top/scripts/xvfb.sh"
export WINEPREFIX="$build/wineprefix"
cleanup() { wineserver -k 2>/dev/null || true; kill "$XVFB_PID" 2>/dev/null || true; }
trap cleanup EXIT
cd "$build"
ctest --output-on-failure -j "${DUSK_TEST_JOBS:-4}" "$@"
