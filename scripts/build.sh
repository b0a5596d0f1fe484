#!/bin/sh
# Configures and builds the launcher, the tests and the stand-ins into build/ (or $1).
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
if [ $# -gt 0 ]; then shift; fi  # dash ends the script on a shift with nothing to shift
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-w64-x86_64.cmake" "$@" >/dev/null
fi
cmake --build "$build"
