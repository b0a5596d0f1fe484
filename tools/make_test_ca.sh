#!/bin/sh
# Makes the tests' certificate authority and the release stand-in's server certificate:
# OUT/ca.pem, OUT/ca.der (what the test prefix trusts), OUT/server.pem, OUT/server.key.
# The server certificate covers localhost and 127.0.0.1, so a redirect between the two
# names is a redirect to another host that still verifies.
# usage: make_test_ca.sh OUT
set -eu
out=$1
mkdir -p "$out"
cd "$out"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
openssl req -x509 -newkey rsa:2048 -nodes -days 3650 -subj "/CN=DuskLauncher test CA" \
  -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" \
  -keyout "$tmp/ca.key" -out "$tmp/ca.pem" 2>/dev/null
openssl req -newkey rsa:2048 -nodes -subj "/CN=localhost" -keyout "$tmp/server.key" -out "$tmp/server.csr" 2>/dev/null
cat > "$tmp/ext.cnf" <<'EXT'
basicConstraints=CA:FALSE
keyUsage=critical,digitalSignature,keyEncipherment
extendedKeyUsage=serverAuth
subjectAltName=DNS:localhost,IP:127.0.0.1,DNS:127.0.0.1
EXT
openssl x509 -req -in "$tmp/server.csr" -CA "$tmp/ca.pem" -CAkey "$tmp/ca.key" -CAcreateserial \
  -days 3650 -sha256 -extfile "$tmp/ext.cnf" -out "$tmp/server.pem" 2>/dev/null
openssl x509 -in "$tmp/ca.pem" -outform der -out "$tmp/ca.der"
mv "$tmp/server.key" "$tmp/server.pem" "$tmp/ca.pem" .
mv "$tmp/ca.der" .  # last: its presence means the set is complete
