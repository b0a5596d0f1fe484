#!/bin/sh
# Signs a release package with the makers' private key: PACKAGE.sig, the release asset the
# launcher checks before it unpacks anything (ECDSA on P-256 over the package's SHA-256, in
# the DER form openssl writes). Checks the new signature with the key's public half.
# usage: sh scripts/sign-package.sh KEY.pem PACKAGE
set -eu
key=$1
package=$2
openssl dgst -sha256 -sign "$key" -out "$package.sig" "$package"
pub=$(mktemp)
trap 'rm -f "$pub"' EXIT
openssl ec -in "$key" -pubout -out "$pub" 2>/dev/null
openssl dgst -sha256 -verify "$pub" -signature "$package.sig" "$package" >/dev/null
echo "signed: $package.sig"
