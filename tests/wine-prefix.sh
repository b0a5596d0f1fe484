#!/bin/sh
# Sets up the test run's own Wine prefix: a fresh prefix, the fonts DirectWrite looks for
# mapped to installed ones, and the test certificate authority trusted when it is given.
# usage: wine-prefix.sh PREFIX [CA-DER-FILE TRUST-HELPER.exe]
set -eu
prefix=$1
export WINEPREFIX="$prefix"
here=$(cd "$(dirname "$0")" && pwd)
. "$here/wine-env.sh"
if [ ! -f "$prefix/.dusk-ready" ]; then
  rm -rf "$prefix"
  mkdir -p "$prefix"
  wineboot -i >/dev/null 2>&1
  wine regedit "$here/wine-fonts.reg" >/dev/null 2>&1
  wineserver -w
  touch "$prefix/.dusk-ready"
fi
# Wine links the user's Desktop, Documents and Downloads to the Linux home; the tests put
# packages there, so the prefix keeps folders of its own instead
for link in "$prefix"/drive_c/users/*/Desktop "$prefix"/drive_c/users/*/Documents "$prefix"/drive_c/users/*/Downloads; do
  if [ -L "$link" ]; then rm "$link" && mkdir "$link"; fi
done
if [ $# -ge 3 ] && [ -f "$2" ]; then
  wine "$3" "$2"
fi
# the registry is on disk once the prefix's server has ended: copies of the prefix start from it
wineserver -w
