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
export WINEPREFIX=${WINEPREFIX:-$build_dir/wineprefix}
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
if [[ ! -f $WINEPREFIX/system.reg ]]; then
    # One setup at a time: tests running in parallel share the prefix.
    mkdir -p "$WINEPREFIX"
    flock "$WINEPREFIX.lock" bash -c '[[ -f $WINEPREFIX/system.reg ]] || "$0" wineboot -i' "$wine"
fi
exec "$wine" "$program" "$@"
