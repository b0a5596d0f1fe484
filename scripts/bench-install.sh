#!/bin/sh
# Lines per second that the installer runner's reader applies while the interpreter
# stand-in prints log lines as fast as it can, against the same stand-in writing to NUL and
# to a pipe that nobody parses, in one run. usage: bench-install.sh [LINES] [ROUNDS]
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
build=$top/build
lines=${1:-1000000}
rounds=${2:-5}
sh "$top/scripts/setup.sh"
sh "$top/scripts/build.sh" "$build"
cmake --build "$build" --target bench_install >/dev/null
export WINEPREFIX="$build/wineprefix"
. "$top/tests/wine-env.sh"
sh "$top/tests/wine-prefix.sh" "$WINEPREFIX"
release=$build/bench-install
rm -rf "$release"
mkdir -p "$release/python" "$release/tools"
cp "$build/tools/python.exe" "$release/python/python.exe"
printf '# benchmark\n' > "$release/tools/install.py"
# 80 bytes a line with its line feed, as a compiler's or an unpacker's output
printf 'flood %s Unpacking USRDIR/data/level_0042/chunk_0007.bin (1048576 bytes) ... done\n' "$lines" \
  > "$release/python/scenario.txt"
echo "$lines lines of 80 bytes, best of $rounds rounds each, $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
wine "$build/tools/bench_install.exe" "$(win_path "$release")" "$lines" "$rounds"
