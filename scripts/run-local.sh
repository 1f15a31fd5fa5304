#!/usr/bin/env bash
# Serves the built editor page on https://localhost:8443 and runs the notepad
# on it; the server stops when the notepad closes.
#   bash scripts/run-local.sh [FILE]   (after `cmake --build --preset dev`)
# FILE is handed to the notepad as typed, so a relative path is relative to
# the caller's directory.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$root/build/dev
certs=$root/build/certs
page=$root/page
port=8443

for needed in "$build/tessavin-notepad" "$build/tessavin-devserver" "$certs/localhost-cert.pem"; do
    if [[ ! -e $needed ]]; then
        echo "run-local: $needed is missing; run 'make run' to build it" >&2
        exit 1
    fi
done

# The page is rebuilt only when one of its sources is newer than the build.
built=$page/dist/notepad.php
if [[ ! -d $page/node_modules ]]; then
    (cd "$page" && npm ci --no-audit --no-fund)
fi
if [[ ! -f $built ]] ||
    [[ -n $(find "$page/src" "$page/index.html" "$page/vite.config.js" "$page/package-lock.json" \
        -newer "$built" -print -quit) ]]; then
    (cd "$page" && npm run --silent build)
fi

file=()
if [[ -n ${1:-} ]]; then
    file=("$1")
    [[ -f $1 ]] || echo "run-local: $1 is not a file; the notepad starts without it" >&2
fi

listening() { (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; }
if listening; then
    echo "run-local: port $port is already in use; stop what listens there first" >&2
    exit 1
fi

"$build/tessavin-devserver" --root "$page/dist" --port "$port" \
    --cert "$certs/localhost-cert.pem" --key "$certs/localhost-key.pem" &
server=$!
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null || true' EXIT

for _ in $(seq 100); do
    listening && break
    if ! kill -0 "$server" 2>/dev/null; then
        echo "run-local: the page server did not start" >&2
        exit 1
    fi
    sleep 0.1
done
if ! listening; then
    echo "run-local: the page server is not listening on port $port" >&2
    exit 1
fi

status=0
"$build/tessavin-notepad" "${file[@]}" || status=$?
exit "$status"
