#!/bin/sh
# Configures and builds the launcher, the tests and the stand-ins into build/ (or BUILD-DIR),
# with the given build settings, and only the given targets when there are any.
#   usage: build.sh [BUILD-DIR [-DSETTING=VALUE | -USETTING ...] [TARGET...]]
# A folder is configured when it is new and whenever settings are given, so a caller that
# gives its settings always builds with them, whatever configured the folder before.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
if [ $# -gt 0 ]; then shift; fi  # dash ends the script on a shift with nothing to shift
settings=""
targets=""
for arg in "$@"; do
  case $arg in
    -D* | -U*) settings="$settings $arg" ;;
    *) targets="$targets $arg" ;;
  esac
done
if [ ! -f "$build/build.ninja" ] || [ -n "$settings" ]; then
  # shellcheck disable=SC2086  # settings and targets are words without spaces
  cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-w64-x86_64.cmake" $settings >/dev/null
fi
# shellcheck disable=SC2086
cmake --build "$build" ${targets:+--target $targets}
