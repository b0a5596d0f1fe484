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
printf '0.0.7\n' > "$target/version.txt"
# the game: the installer stand-in copies python\game.exe into build-mingw on a successful install
if [ -f "$build/tools/DuskCellforge.exe" ]; then
  mkdir -p "$target/python"
  cp "$build/tools/DuskCellforge.exe" "$target/python/game.exe"
fi
