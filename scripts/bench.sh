#!/usr/bin/env bash
# Builds what the benchmarks need into build/bench, then measures the notepad against the
# engine and the system under a virtual X server; the table goes to bench/results.md.
#   bash scripts/bench.sh [--only start|bridge|save|editor|cpu|tabs|history]...   (make bench runs it whole;
#   a partial run prints its rows and leaves bench/results.md alone)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$root/build/bench
certs=$root/build/certs
page=$root/page
page_dist=$build/page-dist
port=47443
cd "$root"

bash scripts/make-cert.sh "$certs"
cmake --preset bench >/dev/null
cmake --build --preset bench -j2

# The editor page, rebuilt only when one of its sources is newer than the build.
if [[ ! -f $page_dist/notepad.php ]] ||
    [[ -n $(find "$page/src" "$page/index.html" "$page/vite.config.js" "$page/package-lock.json" \
        -newer "$page_dist/notepad.php" -print -quit) ]]; then
    (cd "$page" && npm run --silent build -- --outDir "$page_dist" --emptyOutDir --logLevel warn)
fi

# CodeMirror alone, the engine's reference for typing, built with the page's packages.
plain_editor=$root/bench/pages/plain-editor
if [[ ! -f $build/plain-editor/index.html ]] ||
    [[ -n $(find "$plain_editor" "$page/package-lock.json" -newer "$build/plain-editor/index.html" -print -quit) ]]; then
    (cd "$page" && npx vite build "$plain_editor" --config "$plain_editor/vite.config.mjs" \
        --outDir "$build/plain-editor" --emptyOutDir)
fi

# The program's compiled-in editor address is on this port, which the tests use too.
listening() { (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; }
for _ in $(seq 120); do
    listening || break
    sleep 1
done
if listening; then
    echo "bench: port $port is still in use (tests running?); the benchmarks need it" >&2
    exit 1
fi

xvfb-run -a /usr/bin/python3 bench/driver/bench.py --build "$build" --page-dist "$page_dist" \
    --cert "$certs/localhost-cert.pem" --out bench/results.md "$@"
