#!/bin/sh
# Runs a Windows test program under Wine in the build folder's own prefix (CTest's
# cross-compiling emulator). WINEPREFIX comes from the test's environment.
# The program's output goes through a file: Wine's own services, started by the first program
# of a new server, inherit its output and may outlive it, and CTest would wait on its pipe
# until they end.
. "$(dirname "$0")/wine-env.sh"
out=$(mktemp)
# a test ended at its time-out still shows what it printed
trap 'cat "$out"; rm -f "$out"; exit 143' TERM INT
wine "$@" >"$out" 2>&1 </dev/null
code=$?
cat "$out"
rm -f "$out"
exit $code
