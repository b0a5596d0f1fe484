#!/bin/sh
# Download benchmark: the launcher's http_get (build/tools/http_fetch.exe under Wine) against
# curl and against the plainest WinHTTP loop, all from the same loopback release service in
# one run, for packages of 10 MB to 500 MB; the update's own download too, which hashes the
# package as it arrives (http_fetch.exe --update); and the driver's peak memory at each size.
# Needs root (port 443) and a build (sh scripts/build.sh). usage: bench-update.sh [SIZES_MB...]
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
build=$top/build
sizes=${*:-10 50 100 200 500}
rounds=${DUSK_BENCH_ROUNDS:-3}
export WINEPREFIX="$build/wineprefix"
. "$top/tests/wine-env.sh"
state=$build/bench-server
out=$build/bench-download.bin

sh "$top/tests/wine-prefix.sh" "$WINEPREFIX" "$build/test-ca/ca.der" "$build/tools/trust_ca.exe"
wineserver -p >/dev/null 2>&1 || true  # one wineserver for every run, started outside the timing
mkdir -p "$state/files"
python3 "$top/tools/release_server.py" start --state "$state" --certs "$build/test-ca"
cleanup() {
  python3 "$top/tools/release_server.py" stop --state "$state"
  rm -rf "$state/files" "$out" "$root"
}
trap cleanup EXIT

win_out=$(win_path "$out")
root=$build/bench-download-root
mkdir -p "$root"
win_root=$(win_path "$root")
field() { sed -n "s/.*$1=\([^ ]*\).*/\1/p"; }
# one pass of the driver that primes the prefix's TLS libraries in the page cache
head -c 1000000 /dev/urandom >"$state/files/warm.bin"
wine "$build/tools/http_fetch.exe" localhost /dl/warm.bin "$win_out" >/dev/null

echo "| size (MB) | curl (MB/s) | bare WinHTTP (MB/s) | http_get (MB/s) | http_get / curl | http_get / bare | the update's download, hashing (MB/s) | its / bare | the old way: http_get, then the file's SHA-256 read (s) | the update's download (s) | peak working set (MiB) | peak private (MiB) |"
echo "|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|"
for mb in $sizes; do
  file=p$mb.bin
  head -c $((mb * 1000000)) /dev/urandom >"$state/files/$file"
  best_curl=999999 best_bare=999999 best_get=999999 best_upd=999999 best_old=999999 ws=0 priv=0
  i=0
  while [ $i -lt "$rounds" ]; do
    t=$(curl -s --cacert "$build/test-ca/ca.pem" -o "$out" -w "%{time_total}" "https://localhost/dl/$file")
    best_curl=$(echo "$t $best_curl" | awk '{print ($1 < $2) ? $1 : $2}')
    line=$(wine "$build/tools/http_fetch.exe" --bare localhost "/dl/$file" "$win_out" | tr -d '\r')
    best_bare=$(echo "$(echo "$line" | field seconds) $best_bare" | awk '{print ($1 < $2) ? $1 : $2}')
    line=$(wine "$build/tools/http_fetch.exe" localhost "/dl/$file" "$win_out" | tr -d '\r')
    [ "$(echo "$line" | field error)" = none ] || { echo "http_get failed: $line" >&2; exit 1; }
    cmp -s "$out" "$state/files/$file" || { echo "http_get wrote other bytes than served" >&2; exit 1; }
    got=$(echo "$line" | field seconds)
    best_get=$(echo "$got $best_get" | awk '{print ($1 < $2) ? $1 : $2}')
    # what the update did before it hashed as it downloaded: the same download, then a read
    hashed=$(wine "$build/tools/apply_run.exe" sha256 "$win_out" 2>&1 >/dev/null | tr -d '\r')
    best_old=$(echo "$got $hashed $best_old" | awk '{print ($1 + $2 < $3) ? $1 + $2 : $3}')
    ws=$(echo "$(echo "$line" | field peak_working_set) $ws" | awk '{print ($1 > $2) ? $1 : $2}')
    priv=$(echo "$(echo "$line" | field peak_private) $priv" | awk '{print ($1 > $2) ? $1 : $2}')
    rm -rf "$root/cache"
    line=$(wine "$build/tools/http_fetch.exe" --update localhost "/dl/$file" "https://localhost/dl/$file" "$win_root" | tr -d '\r')
    [ "$(echo "$line" | field error)" = none ] || { echo "the update's download failed: $line" >&2; exit 1; }
    cmp -s "$root/cache/update/release.zip" "$state/files/$file" || { echo "the update's download wrote other bytes" >&2; exit 1; }
    best_upd=$(echo "$(echo "$line" | field seconds) $best_upd" | awk '{print ($1 < $2) ? $1 : $2}')
    i=$((i + 1))
  done
  echo "$mb $best_curl $best_bare $best_get $ws $priv $best_upd $best_old" | awk '{
    printf "| %d | %.0f | %.0f | %.0f | %.2f | %.2f | %.0f | %.2f | %.2f | %.2f | %.1f | %.1f |\n", $1, $1 / $2, $1 / $3,
      $1 / $4, $2 / $4, $3 / $4, $1 / $7, $3 / $7, $8, $7, $5 / 1048576, $6 / 1048576 }'
  rm -f "$state/files/$file"
done
echo
echo "best of $rounds rounds each; times include connecting and the TLS handshake"
