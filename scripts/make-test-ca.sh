#!/usr/bin/env bash
# Makes a certificate authority of our own and server certificates signed by
# it, for trying https:// offline (the engine simulator, the tests, the
# benchmarks). Nothing here is trusted by anyone but whoever is given ca.pem.
#
# Usage: scripts/make-test-ca.sh DIR [--chain]
# Writes into DIR (created if needed), each certificate with its key NAME.key:
#   ca.pem          the CA ("Halvex Test CA"): give it as the CA file
#   valid.pem       for localhost and 127.0.0.1, signed by the CA
#   wronghost.pem   for wrong-host.invalid only, signed by the CA
#   expired.pem     for localhost and 127.0.0.1, signed by the CA, expired
#   selfsigned.pem  for localhost and 127.0.0.1, signed by itself
#   chain.pem       with --chain: a certificate for localhost and 127.0.0.1
#                   followed by the 99 intermediate CAs above it (100 in all)
set -euo pipefail
dir=${1:?usage: make-test-ca.sh DIR [--chain]}
chain=${2:-}
mkdir -p "$dir"
cd "$dir"

new() {  # new NAME SUBJECT [openssl req options...]: a fresh P-256 key and certificate
  local name=$1 subject=$2
  shift 2
  openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout "$name.key" -out "$name.pem" \
    -subj "$subject" "$@" 2>/dev/null
}
server=(-addext "subjectAltName=DNS:localhost,IP:127.0.0.1" -addext "basicConstraints=critical,CA:FALSE"
        -addext "extendedKeyUsage=serverAuth")
ca=(-addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign")

new ca "/CN=Halvex Test CA" -days 3650 "${ca[@]}"
new valid "/CN=localhost" -days 825 -CA ca.pem -CAkey ca.key "${server[@]}"
new selfsigned "/CN=localhost" -days 825 "${server[@]}"
new wronghost "/CN=wrong-host.invalid" -days 825 -CA ca.pem -CAkey ca.key \
  -addext "subjectAltName=DNS:wrong-host.invalid" -addext "basicConstraints=critical,CA:FALSE"
# Valid until a day before it was made ("openssl req" takes no such dates).
openssl req -new -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout expired.key -subj "/CN=localhost" \
    2>/dev/null |
  openssl x509 -req -CA ca.pem -CAkey ca.key -CAcreateserial -days -1 -out expired.pem 2>/dev/null \
    -extfile <(printf 'subjectAltName=DNS:localhost,IP:127.0.0.1\nbasicConstraints=critical,CA:FALSE\n')
rm -f ca.srl

if [ "$chain" = --chain ]; then
  tmp=$(mktemp -d)
  trap 'rm -rf "$tmp"' EXIT
  prev=ca
  for i in $(seq 1 99); do
    new "$tmp/int$i" "/CN=Halvex Test Intermediate $i" -days 825 -CA "$prev.pem" -CAkey "$prev.key" "${ca[@]}"
    prev=$tmp/int$i
  done
  new chain "/CN=localhost" -days 825 -CA "$prev.pem" -CAkey "$prev.key" "${server[@]}"
  for i in $(seq 99 -1 1); do cat "$tmp/int$i.pem"; done >> chain.pem
fi
