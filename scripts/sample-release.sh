#!/bin/sh
# Lays out the sample release folder of the README's run command from a build folder:
# the launcher, the installer script's place, the version and the stand-ins that play the
# installer's interpreter and the game.
# usage: sample-release.sh BUILD-DIR TARGET-DIR
set -eu
build=$1
target=$2
top=$(cd "$(dirname "$0")/.." && pwd)
rm -rf "$target"
mkdir -p "$target/tools"
cp "$build/DuskLauncher.exe" "$target/"
printf '# The installer of this release (played by the bundled interpreter stand-in).\n' > "$target/tools/install.py"
# the release a build makes has the launcher's version, project()'s in CMakeLists.txt
sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt" > "$target/version.txt"

# The interpreter stand-in plays a whole installation: three steps with progress (the
# first long enough for the time estimate, which shows after 20 s of a step), log lines,
# then the game's files. Game package is set to sample.pkg (as Wine sees the folder);
# any other .pkg can be chosen instead.
mkdir -p "$target/python"
cp "$build/tools/python.exe" "$target/python/python.exe"
if [ -f "$build/tools/DuskCellforge.exe" ]; then
  cp "$build/tools/DuskCellforge.exe" "$target/python/game.exe"
fi
printf 'PKG sample\n' > "$target/sample.pkg"
. "$top/tests/wine-env.sh"
printf '[Paths]\r\nPackage=%s\r\n' "$(win_path "$(cd "$target" && pwd)/sample.pkg")" > "$target/launcher.ini"
cat > "$target/python/scenario.txt" <<'SCENARIO'
say Duskmarrow installer (sample run)
say Checking the package: NPUB97531
say @step 1 3 extract Extracting the package
say Unpacking USRDIR/EBOOT.BIN
ramp 50 1879048192
say @step 2 3 firmware Reading the PS3 firmware
say Firmware 4.91 found in the cache
ramp 6 120
say @step 3 3 build Building the game
say cc -O2 -c ppu_recompiled_0001.cpp
say cc -O2 -c ppu_recompiled_0002.cpp
ramp 10 2048
install
say Done.
exit 0
SCENARIO
