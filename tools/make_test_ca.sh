#!/bin/sh
# Makes the tests' certificate authority and the release stand-in's server certificate:
# OUT/ca.pem, OUT/ca.der (what the test prefix trusts), OUT/server.pem, OUT/server.key.
# The server certificate covers localhost, 127.0.0.1 and 127.0.0.10 to 127.0.0.99 (the
# addresses the end-to-end tests' stand-ins listen on, tests/world.py), so a redirect from
# the name to the address is a redirect to another host that still verifies.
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
names="DNS:localhost,IP:127.0.0.1,DNS:127.0.0.1"
n=10
# each address also as a DNS name, which is how Wine's check of the name reads it
while [ $n -le 99 ]; do names="$names,IP:127.0.0.$n,DNS:127.0.0.$n"; n=$((n + 1)); done
cat > "$tmp/ext.cnf" <<EXT
basicConstraints=CA:FALSE
keyUsage=critical,digitalSignature,keyEncipherment
extendedKeyUsage=serverAuth
subjectAltName=$names
EXT
openssl x509 -req -in "$tmp/server.csr" -CA "$tmp/ca.pem" -CAkey "$tmp/ca.key" -CAcreateserial \
  -days 3650 -sha256 -extfile "$tmp/ext.cnf" -out "$tmp/server.pem" 2>/dev/null
openssl x509 -in "$tmp/ca.pem" -outform der -out "$tmp/ca.der"
mv "$tmp/server.key" "$tmp/server.pem" "$tmp/ca.pem" .
mv "$tmp/ca.der" .  # last: its presence means the set is complete
