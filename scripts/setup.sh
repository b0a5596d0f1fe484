#!/bin/sh
# Installs the Debian packages given, by default the ones that building, testing and the
# sample run need; only the ones that are missing. Run as root, or with sudo available.
#   usage: setup.sh [PACKAGE...]
set -eu
packages=${*:-"cmake ninja-build g++-mingw-w64-x86-64-posix mingw-w64 libz-mingw-w64-dev googletest
  wine wine64 xvfb xauth imagemagick xdotool fonts-dejavu-core fonts-noto-cjk python3 openssl
  tesseract-ocr tesseract-ocr-jpn tesseract-ocr-rus locales-all
  ca-certificates curl"}
missing=""
for p in $packages; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
echo "Installing:$missing"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends $missing >/dev/null
