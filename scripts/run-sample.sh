#!/bin/sh
# Builds the launcher and starts it under Wine on a sample release folder: on the desktop
# when there is one; otherwise under an Xvfb of its own, saving a screenshot whose path it
# prints. Its build folder, build-sample/, is its own: the tests' build/ asks a loopback
# release service, this one the real one.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
build=$top/build-sample
sh "$top/scripts/setup.sh"
# the release's own build settings, whatever configured this folder before
sh "$top/scripts/build.sh" "$build" -UDUSK_UPDATE_HOST -UDUSK_SUPPORT_URL -UDUSK_TEST_KEYS -UDUSK_UPDATE_KEY_1 -UDUSK_UPDATE_KEY_2 DuskLauncher installer_standin game_standin
sample=$build/sample-release
sh "$top/scripts/sample-release.sh" "$build" "$sample"
export WINEPREFIX="$build/wineprefix"
. "$top/tests/wine-env.sh"
sh "$top/tests/wine-prefix.sh" "$WINEPREFIX"
cd "$sample"

if [ -n "${DISPLAY:-}" ] && xdotool getmouselocation >/dev/null 2>&1; then
  echo "Starting the launcher on $DISPLAY in $sample"
  exec wine "$sample/DuskLauncher.exe"
fi

. "$top/scripts/xvfb.sh"
wine "$sample/DuskLauncher.exe" &
launcher=$!
cleanup() { kill "$launcher" 2>/dev/null || true; wineserver -k 2>/dev/null || true; kill "$XVFB_PID" 2>/dev/null || true; }
trap cleanup EXIT
i=0
wid=""
while [ -z "$wid" ] && [ $i -lt 300 ]; do
  wid=$(xdotool search --onlyvisible --name '^Duskmarrow - Cellforge$' 2>/dev/null | head -n 1 || true)
  [ -n "$wid" ] || sleep 0.1
  i=$((i + 1))
done
[ -n "$wid" ] || { echo "The launcher window did not appear." >&2; exit 1; }
sleep 3
mkdir -p "$build/artifacts"
shot=$build/artifacts/sample-release.png
eval "$(xdotool getwindowgeometry --shell "$wid")"
import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$shot"
echo "No desktop here: the launcher ran under Xvfb ($DISPLAY)."
echo "Screenshot: $shot"
