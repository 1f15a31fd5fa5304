#!/usr/bin/env bash
# Makes a self-signed certificate for localhost, used by the local server and
# compiled into development and test builds as the one certificate they trust.
set -euo pipefail
dir=${1:?usage: make-cert.sh DIR}
mkdir -p "$dir"
[[ -f $dir/localhost-cert.pem && -f $dir/localhost-key.pem ]] && exit 0
openssl req -x509 -newkey rsa:2048 -nodes -days 3650 -subj "/CN=localhost" \
    -addext "subjectAltName=DNS:localhost,IP:127.0.0.1" \
    -keyout "$dir/localhost-key.pem" -out "$dir/localhost-cert.pem" 2>/dev/null
