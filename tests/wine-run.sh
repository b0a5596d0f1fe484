#!/bin/sh
# Runs a Windows test program under Wine in the build folder's own prefix (CTest's
# cross-compiling emulator). WINEPREFIX comes from the test's environment.
. "$(dirname "$0")/wine-env.sh"
exec wine "$@"
