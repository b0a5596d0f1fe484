#!/bin/sh
# Times applying a downloaded 1 GB release of 5,000 files with the launcher's own code under
# Wine (digest, signature and version checks, room check, unpacking on several threads, backup
# of the saves, journaled renames into place with the replaced files kept, the check of sizes
# and CRC-32s, saves hash before and after, removal of the update folder), against the Linux
# tools doing the work of a plain copy (sha256sum, unzip, cp -r, a hash of the saves tree,
# rm -rf) in the same run, on the same disk: as the launcher now does it (the package's SHA-256
# taken from the download, which hashes as the bytes arrive), and with the package read again
# for it; over a game folder that holds no release files yet and over one that holds a release
# of the same shape. A build with the tests' keys gets the package signed with key1.
# Usage: sh scripts/bench-update-apply.sh [build folder]    (needs unzip; takes a few minutes)
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
driver=$build/tools/apply_run.exe
[ -f "$driver" ] || { echo "build first: $driver is missing"; exit 1; }
export WINEPREFIX="$build/wineprefix"
. "$top/tests/wine-env.sh"
work=$(mktemp -d /tmp/dusk-bench-XXXXXX)
trap 'rm -rf "$work"' EXIT
now() { date +%s.%N; }
since() { printf "%.2f" "$(echo "$(now) - $1" | bc)"; }

echo "making the release package and the game folder in $work ..."
python3 - "$work" "$driver" <<'EOF'
import os, random, sys, zipfile
from pathlib import Path
work, driver = Path(sys.argv[1]), Path(sys.argv[2])
rnd = random.Random(5)
block = bytes(rnd.getrandbits(8) for _ in range(4096))
size = (1 << 30) // 5000   # 5,000 files, 1 GiB in all
with zipfile.ZipFile(work / "release.zip", "w", zipfile.ZIP_DEFLATED, compresslevel=6) as z:
    top = "DuskCellforge-0.0.8/"
    z.writestr(top + "DuskLauncher.exe", driver.read_bytes() + b"\0new")
    z.writestr(top + "version.txt", "0.0.8")
    z.writestr(top + "tools/install.py", "installer")
    for i in range(5000 - 3):
        # half noise, half repeated blocks: about what tools, libraries and data compress to
        data = os.urandom(size // 2) + block * (size // 2 // 4096 + 1)
        z.writestr(f"{top}python/lib/pkg{i // 100:02d}/mod{i:04d}.bin", data[:size])
root = work / "template"
(root / "tools").mkdir(parents=True)
(root / "DuskLauncher.exe").write_bytes(driver.read_bytes())
(root / "version.txt").write_text("0.0.7")
(root / "tools" / "install.py").write_text("old installer")
for i in range(200):  # 100 MB of saves
    d = root / "gamedata" / f"slot{i % 10}"
    d.mkdir(parents=True, exist_ok=True)
    (d / f"save{i:03d}.dat").write_bytes(os.urandom(512 * 1024))
EOF
zip=$work/release.zip
digest=sha256:$(sha256sum "$zip" | cut -d' ' -f1)
if [ -f "$build/update-keys/key1.pem" ]; then
  sh "$top/scripts/sign-package.sh" "$build/update-keys/key1.pem" "$zip" >/dev/null
  echo "package signed with the tests' key1"
fi
echo "package: $(du -m "$zip" | cut -f1) MB packed, $(unzip -l "$zip" | tail -1 | awk '{print int($1/1048576) " MB in " $2 " files"}')"
wine "$driver" >/dev/null 2>&1 || true   # start the Wine server before timing anything

ours() {  # $1 run name, $2 template, $3 digest, $4 "--hashed" (the SHA-256 from the download) or ""
  r=$work/ours-$1
  cp -r "$2" "$r"
  t0=$(now)
  inner=$(wine "$r/DuskLauncher.exe" apply "$(win_path "$r")" "$(win_path "$zip")" v0.0.8 $3 $4 2>&1 >/dev/null | head -1 | tr -d "\r")
  wall=$(since "$t0")
  [ "$(cat "$r/version.txt")" = "0.0.8" ] || { echo "our update failed"; exit 1; }
  echo "launcher (Wine), $1: apply $inner s inside the process, $wall s with Wine start and package copy"
  echo "$inner" >"$work/time-ours-$1"
  rm -rf "$r"
}

linux() {  # $1 run name, $2 template, $3 "digest" or ""
  r=$work/linux-$1
  cp -r "$2" "$r"
  t0=$(now)
  [ -n "$3" ] && sha256sum "$zip" >/dev/null
  mkdir -p "$r/cache/update/x"
  unzip -q "$zip" -d "$r/cache/update/x"
  mkdir -p "$r/save-backups"
  cp -r "$r/gamedata" "$r/save-backups/before_v0.0.8"
  before=$(cd "$r/gamedata" && find . -type f | LC_ALL=C sort | xargs cat | sha256sum)
  cp -r "$r/cache/update/x/DuskCellforge-0.0.8/." "$r/"
  after=$(cd "$r/gamedata" && find . -type f | LC_ALL=C sort | xargs cat | sha256sum)
  [ "$before" = "$after" ]
  rm -rf "$r/cache/update"
  took=$(since "$t0")
  echo "Linux tools, $1: $took s"
  echo "$took" >"$work/time-linux-$1"
  rm -rf "$r"
}

ratio() { printf "%.2f" "$(echo "$(cat "$work/time-ours-$1") / $(cat "$work/time-linux-$1")" | bc -l)"; }

stages() {
  s=$work/stages
  mkdir -p "$s/x"
  echo "launcher stages (Wine, inside the process):"
  echo "  sha256        $(wine "$driver" sha256 "$(win_path "$zip")" 2>&1 >/dev/null) s (the package, CNG)"
  echo "  unpack        $(wine "$driver" unpack "$(win_path "$zip")" "$(win_path "$s/x")" 2>&1 >/dev/null) s (on several threads)"
  echo "  copy release  $(wine "$driver" copy "$(win_path "$s/x")" "$(win_path "$s/copy")" 2>&1 >/dev/null) s (not done by the update any more)"
  echo "  hash release  $(wine "$driver" hash "$(win_path "$s/x")" 2>&1 >/dev/null) s (1 GB, FNV-1a byte by byte)"
  echo "  hash saves    $(wine "$driver" hash "$(win_path "$work/template/gamedata")" 2>&1 >/dev/null) s (100 MB)"
  echo "  remove        $(wine "$driver" remove "$(win_path "$s")" 2>&1 >/dev/null) s (unpacked and copied release)"
  mkdir -p "$s"
  echo "Linux stages:"
  t0=$(now); sha256sum "$zip" >/dev/null; echo "  sha256sum     $(since "$t0") s"
  t0=$(now); unzip -q "$zip" -d "$s/x"; echo "  unzip         $(since "$t0") s"
  t0=$(now); cp -r "$s/x" "$s/copy"; echo "  cp -r release $(since "$t0") s"
  t0=$(now); (cd "$s/x" && find . -type f | LC_ALL=C sort | xargs cat | sha256sum >/dev/null)
  echo "  hash release  $(since "$t0") s (sha256 of the sorted files)"
  t0=$(now); rm -rf "$s"; echo "  rm -rf        $(since "$t0") s"
}

# the same game folder holding a release of the same shape, as an update over 0.0.7 finds it
installed=$work/template-installed
cp -r "$work/template" "$installed"
unzip -q "$zip" -d "$work/unzipped"
cp -r "$work/unzipped/DuskCellforge-0.0.8/python" "$installed/"
rm -rf "$work/unzipped"

# now: as the launcher does it; read: the package read again for its SHA-256; the Linux tools
# with sha256sum (the old way's check) and without it
for n in 1 2; do
  ours "now-$n" "$work/template" "$digest" --hashed
  ours "read-$n" "$work/template" "$digest" ""
  linux "digest-$n" "$work/template" digest
  linux "no-digest-$n" "$work/template" ""
  ours "installed-$n" "$installed" "$digest" --hashed
  linux "installed-$n" "$installed" digest
done
ratio2() { printf "%.2f" "$(echo "$(cat "$work/time-ours-$1") / $(cat "$work/time-linux-$2")" | bc -l)"; }
echo "ratios, launcher / Linux tools:"
for n in 1 2; do
  echo "  run $n: as the launcher now does it $(ratio2 now-$n digest-$n) of the tools with sha256sum," \
       "$(ratio2 now-$n no-digest-$n) of them without; with the package read again $(ratio2 read-$n digest-$n);" \
       "over an installed release $(ratio installed-$n)"
done
stages
