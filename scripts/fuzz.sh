#!/bin/sh
# Fuzzes every reader of input from outside the launcher, natively on Linux with clang,
# libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer. Builds fuzz/ into build-fuzz/,
# seeds each target with the samples of fuzz/make_seeds.py, runs each target for SECONDS
# (default 600), at most FUZZ_JOBS (default 6) at once (the next starting as soon as one
# ends), and prints a table of the results.
# A crash, a sanitizer report, a leak or a slow input leaves its input in build-fuzz/findings/
# and makes the script fail. Not part of CI.
#   usage: sh scripts/fuzz.sh [SECONDS] [TARGET...]
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
out=$top/build-fuzz
seconds=${1:-600}
[ $# -gt 0 ] && shift
jobs=${FUZZ_JOBS:-6}

# clang and its runtime must be of one version
sh "$top/scripts/setup.sh" clang-14 libclang-rt-14-dev lld-14 zlib1g-dev cmake ninja-build python3

if [ ! -f "$out/build.ninja" ]; then
  CC=clang-14 CXX=clang++-14 cmake -S "$top/fuzz" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$out"

targets=${*:-$(sed -n 's/^dusk_fuzz(\([a-z_]*\).*/\1/p' "$top/fuzz/CMakeLists.txt")}
rm -rf "$out/seeds"
python3 "$top/fuzz/make_seeds.py" "$out/seeds"
mkdir -p "$out/logs" "$out/findings"

run_one() {
  t=$1
  # the installer's lines are cut at 64 KiB, so its inputs must be able to pass that
  max_len=65536
  [ "$t" = installer_output ] && max_len=200000
  mkdir -p "$out/corpus/$t"
  # the corpus grows across runs; the seeds are read every time
  code=0
  "$out/$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=$max_len \
    -print_final_stats=1 -artifact_prefix="$out/findings/$t-" \
    "$out/corpus/$t" "$out/seeds/$t" >"$out/logs/$t.log" 2>&1 || code=$?
  # written last: the loop below counts a run as ended by this file
  echo "$code" >"$out/logs/$t.rc.tmp" && mv "$out/logs/$t.rc.tmp" "$out/logs/$t.rc"
}

# at most $jobs runs at once, the next one starting as soon as any has ended (dash has no
# "wait -n": the runs that have ended are the ones that wrote their exit code)
for t in $targets; do
  [ -x "$out/$t" ] || { echo "no fuzz target $t" >&2; exit 2; }
done
rm -f "$out"/logs/*.rc
started=0
for t in $targets; do
  while [ $((started - $(find "$out/logs" -name '*.rc' | wc -l))) -ge "$jobs" ]; do sleep 1; done
  echo "$(date +%H:%M:%S) $t"
  run_one "$t" &
  started=$((started + 1))
done
wait

failed=0
echo
echo "| target | seconds | runs | exec/s | cov | ft | corpus | peak RSS MB | result |"
echo "|---|---|---|---|---|---|---|---|---|"
for t in $targets; do
  log=$out/logs/$t.log
  rc=$(cat "$out/logs/$t.rc" 2>/dev/null || echo "?")
  last=$(grep -E '^#[0-9]+' "$log" | tail -n 1)
  stat() { sed -n "s/^stat::$1: *//p" "$log" | tail -n 1; }
  field() { echo "$last" | sed -n "s/.* $1: \([^ ]*\).*/\1/p"; }
  result="no crash, no sanitizer report"
  if [ "$rc" != 0 ]; then
    result="FAILED (exit $rc, see build-fuzz/logs/$t.log)"
    failed=1
  fi
  echo "| $t | $seconds | $(stat number_of_executed_units) | $(stat average_exec_per_sec) | $(field cov) | $(field ft) | $(field corp) | $(stat peak_rss_mb) | $result |"
done
exit $failed
