#!/bin/sh
# Resumed download benchmark: the update thread's download (build/tools/http_fetch.exe
# --update under Wine) fetching one package from the loopback release service with no drop,
# and the same package through 5 drops (the service closes each of the first 5 answers after
# a sixth of the file), in one run. Prints the time and the bytes the service sent for each,
# and their ratios. The retry waits (1, 2, 4, 8, 16 s by design) are set to 0 through
# DUSK_NET_RETRY_FIRST_MS, so the figure is the cost of resuming itself; DUSK_BENCH_WAIT_MS
# puts a first wait back.
# Needs root (port 443) and a build (sh scripts/build.sh). usage: bench-resume.sh [SIZE_MB]
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
build=$top/build
mb=${1:-200}
rounds=${DUSK_BENCH_ROUNDS:-3}
export WINEPREFIX="$build/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export DUSK_NET_RETRY_FIRST_MS="${DUSK_BENCH_WAIT_MS:-0}"
state=$build/bench-resume-server
root=$build/bench-resume-root

sh "$top/tests/wine-prefix.sh" "$WINEPREFIX" "$build/test-ca/ca.der" "$build/tools/trust_ca.exe"
wineserver -p >/dev/null 2>&1 || true  # one wineserver for every run, started outside the timing
mkdir -p "$state/files" "$root"
python3 "$top/tools/release_server.py" start --state "$state" --certs "$build/test-ca"
cleanup() {
  python3 "$top/tools/release_server.py" stop --state "$state"
  rm -rf "$state/files" "$root"
}
trap cleanup EXIT

file=p$mb.bin
size=$((mb * 1000000))
head -c $size /dev/urandom >"$state/files/$file"
win_root="Z:$(echo "$root" | tr / '\\')"
field() { sed -n "s/.*$1=\([^ ]*\).*/\1/p"; }
sent_bytes() { python3 -c 'import json,sys; print(sum(json.loads(l)["bytes"] for l in open(sys.argv[1]) if l.strip()))' "$state/sent.log"; }

# control.json: "none" or "drops"; the epoch restarts the service's count of answers
control() {
  if [ "$1" = drops ]; then
    echo "{\"cut_after\": $((size / 6)), \"cut_times\": 5, \"epoch\": \"$2\"}" >"$state/control.json"
  else
    echo "{\"epoch\": \"$2\"}" >"$state/control.json"
  fi
}

# one download: prints "seconds bytes_sent"
fetch() {
  control "$1" "$1-$2"
  rm -rf "$root/cache" "$state/sent.log"
  line=$(wine "$build/tools/http_fetch.exe" --update localhost "/dl/$file" "https://localhost/dl/$file" "$win_root" | tr -d '\r')
  [ "$(echo "$line" | field error)" = none ] || { echo "download failed ($1): $line" >&2; exit 1; }
  cmp -s "$root/cache/update/release.zip" "$state/files/$file" || { echo "other bytes than served ($1)" >&2; exit 1; }
  echo "$(echo "$line" | field seconds) $(sent_bytes)"
}

# a warm-up pass that primes the prefix's TLS libraries in the page cache
fetch none 0 >/dev/null

best_none=999999 best_drops=999999 bytes_none=0 bytes_drops=0
i=0
while [ $i -lt "$rounds" ]; do
  set -- $(fetch none $i)
  best_none=$(echo "$1 $best_none" | awk '{print ($1 < $2) ? $1 : $2}')
  bytes_none=$2
  set -- $(fetch drops $i)
  best_drops=$(echo "$1 $best_drops" | awk '{print ($1 < $2) ? $1 : $2}')
  bytes_drops=$2
  i=$((i + 1))
done
drops=$(python3 -c 'import json,sys; print(sum(1 for l in open(sys.argv[1]) if l.strip()) - 1)' "$state/sent.log")

echo "| package (MB) | drops | seconds | bytes sent | time / no drop | bytes / no drop |"
echo "|---:|---:|---:|---:|---:|---:|"
echo "$mb $best_none $bytes_none" | awk '{ printf "| %d | 0 | %.3f | %d | 1.00 | 1.00 |\n", $1, $2, $3 }'
echo "$mb $drops $best_drops $bytes_drops $best_none $bytes_none" | awk '{
  printf "| %d | %d | %.3f | %d | %.2f | %.3f |\n", $1, $2, $3, $4, $3 / $5, $4 / $6 }'
echo
echo "best of $rounds rounds each; first retry wait ${DUSK_NET_RETRY_FIRST_MS} ms; times include connecting and the TLS handshakes"
