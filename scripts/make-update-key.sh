#!/bin/sh
# Makes the makers' update key pair: NAME.pem, the private key that signs each release
# package (keep it off the build machines and out of the repository), and NAME.pub, the
# public key as the build setting DUSK_UPDATE_KEY_1 (or _2) takes it: 128 hex digits, the
# point's X then Y. Prints the public key and its fingerprint, which the launcher's log names.
# usage: sh scripts/make-update-key.sh NAME
set -eu
name=$1
[ ! -e "$name.pem" ] || { echo "$name.pem exists already: not overwritten" >&2; exit 1; }
umask 077
openssl ecparam -name prime256v1 -genkey -noout -out "$name.pem"
# SubjectPublicKeyInfo of a P-256 key ends in the uncompressed point: 04, X, Y
openssl ec -in "$name.pem" -pubout -outform DER 2>/dev/null | tail -c 64 | od -An -tx1 | tr -d ' \n' >"$name.pub"
echo >>"$name.pub"
echo "public key (DUSK_UPDATE_KEY_1 or _2): $(cat "$name.pub")"
echo "fingerprint: $(openssl ec -in "$name.pem" -pubout -outform DER 2>/dev/null | openssl dgst -sha256 -r | cut -d' ' -f1)"
