#!/usr/bin/env bash
# Runs a Windows program under Debian's wine64, without a display, in the wine prefix
# WINEPREFIX (default: wineprefix beside the program's build folder), made once.
set -euo pipefail
program=$(realpath "$1")
shift
wine=/usr/lib/wine/wine64
[[ -x $wine ]] || wine=$(command -v wine64 || command -v wine)
build_dir=$(dirname "$program")
while [[ $build_dir != / && ! -f $build_dir/CMakeCache.txt ]]; do
    build_dir=$(dirname "$build_dir")
done
if [[ -z ${WINEPREFIX:-} && $build_dir == / ]]; then
    echo "wine-run: $program is in no build folder: set WINEPREFIX" >&2
    exit 2
fi
export WINEPREFIX=${WINEPREFIX:-$build_dir/wineprefix}
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
# The stamp is written once the setup is over (the registry files appear before that).
ready=$WINEPREFIX/.tessavin-ready
if [[ ! -f $ready ]]; then
    # One setup at a time: tests running in parallel share the prefix.
    mkdir -p "$WINEPREFIX"
    wineserver=$(dirname "$wine")/wineserver
    flock "$WINEPREFIX.lock" bash -c \
        '[[ -f $2 ]] || { "$0" wineboot -i && { "$1" -w || true; } && touch "$2"; }' \
        "$wine" "$wineserver" "$ready"
fi
exec "$wine" "$program" "$@"
