#!/bin/sh
# Times the README's test command (sh scripts/test.sh) on fresh clones, the build included:
# for each COMMIT (default HEAD), RUNS times (default 1), each in a clone of its own and, as
# root, in a network namespace of its own. Prints one table row per run: the commit, the cores
# it had, the seconds from the clone to the end of the suite, the tests that failed, and the
# load average (1 minute) at its start and end. The clones are removed; each run's output stays
# in BENCH_DIR (default /tmp/dusk-bench) as COMMIT-RUN.log, and a failed run's artifacts,
# stand-in logs and CTest log in COMMIT-RUN-kept/.
#   usage: sh scripts/bench-suite.sh [-R PATTERN] [COMMIT...]
#   RUNS=N      runs of each commit, one after another
#   CPUS=LIST   pins every run to these cores (taskset -c LIST), build included; the suite
#               then runs as many jobs as it has cores, as it does on a machine of that size
#   -R PATTERN  times only the tests that match, as scripts/test.sh -R does
# Two invocations side by side (on two sets of cores) compare two commits under the same load.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
pattern=""
if [ "${1:-}" = "-R" ]; then
  pattern=$2
  shift 2
fi
commits=${*:-HEAD}
runs=${RUNS:-1}
bench=${BENCH_DIR:-/tmp/dusk-bench}
mkdir -p "$bench"
pin=""
[ -n "${CPUS:-}" ] && pin="taskset -c $CPUS"
cores=$($pin nproc)
load() { cut -d' ' -f1 /proc/loadavg; }

echo "| commit | cores | run | seconds | result | load at start, end |"
echo "|---|---|---|---|---|---|"
status=0
for commit in $commits; do
  sha=$(git -C "$top" rev-parse --short "$commit")
  run=1
  while [ "$run" -le "$runs" ]; do
    clone=$(mktemp -d "$bench/clone-$sha-$run-XXXXXX")
    log=$bench/$sha-$run.log
    start_load=$(load)
    start=$(date +%s.%N)
    code=0
    {
      git clone -q --no-checkout "$top" "$clone/src" && git -C "$clone/src" checkout -q "$sha" &&
        if [ "$(id -u)" -eq 0 ]; then
          # shellcheck disable=SC2016  # expanded by the inner shell
          $pin unshare -n sh -c 'ip link set lo up && cd "$1" && shift && exec sh scripts/test.sh "$@"' sh \
            "$clone/src" ${pattern:+-R "$pattern"}
        else
          (cd "$clone/src" && $pin sh scripts/test.sh ${pattern:+-R "$pattern"})
        fi
    } >"$log" 2>&1 || code=$?
    end=$(date +%s.%N)
    if [ "$code" -eq 0 ]; then
      result="passed"
    else
      failed=$(sed -n 's/^[[:space:]]*[0-9]* - \([^ ]*\) (.*/\1/p' "$log" | tr '\n' ' ')
      result="FAILED (exit $code) ${failed:-before the tests, see $log}"
      status=1
      # what a failure leaves to go by: screenshots, the launchers' logs, the stand-in's logs
      kept=$bench/$sha-$run-kept
      mkdir -p "$kept"
      for what in artifacts release-server Testing/Temporary/LastTest.log; do
        if [ -e "$clone/src/build/$what" ]; then cp -r "$clone/src/build/$what" "$kept/"; fi
      done
    fi
    printf '| %s | %s | %s | %s | %s | %s, %s |\n' "$sha" "$cores" "$run" \
      "$(awk "BEGIN { printf \"%.0f\", $end - $start }")" "$result" "$start_load" "$(load)"
    rm -rf "$clone"
    run=$((run + 1))
  done
done
exit $status
