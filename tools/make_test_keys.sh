#!/bin/sh
# Makes the tests' update keys: key1 and key2, which the tests' build carries, and stranger,
# which it does not. For each NAME: OUT/NAME.pem (private), OUT/NAME.pub (the 128 hex digits
# the build takes) and OUT/NAME.private (the private scalar in hex, for the unit tests that
# sign with CNG). Made once per build folder.
# usage: make_test_keys.sh OUT
set -eu
out=$1
top=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$out"
for name in key1 key2 stranger; do
  sh "$top/scripts/make-update-key.sh" "$out/$name" >/dev/null
  # SEC1's ECPrivateKey: 30 77 02 01 01 04 20, then the 32 bytes of the scalar
  openssl ec -in "$out/$name.pem" -outform DER 2>/dev/null | dd bs=1 skip=7 count=32 2>/dev/null |
    od -An -tx1 | tr -d ' \n' >"$out/$name.private"
done
