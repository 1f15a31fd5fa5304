#!/usr/bin/env bash
# Installs what the notepad needs on Debian 12, and nothing when it is already there. Safe to
# run again.
#   bash scripts/setup.sh run   building the program and running it on its local page (make run)
#   bash scripts/setup.sh       that, and what testing, fuzzing, benchmarks, the Windows build
#                               and packaging add (make test and the rest)
set -euo pipefail
cd "$(dirname "$0")/.."

case ${1:-all} in
run) needs=run ;;
all) needs=all ;;
*)
    echo "usage: bash scripts/setup.sh [run]" >&2
    exit 2
    ;;
esac

run_packages=(
    # toolchain
    build-essential cmake ninja-build pkg-config
    # core
    nlohmann-json3-dev libsimdjson-dev libbrotli-dev liburiparser-dev
    # core: guessing a file's encoding, and what a file that is not text seems to be
    libuchardet-dev libmagic-dev
    # core: searching files too big for the editor (regular expressions, with a JIT)
    libpcre2-dev
    # shell; update-desktop-database for the file associations
    libgtk-3-dev libwebkit2gtk-4.1-dev libx11-dev desktop-file-utils
    # spell checking: the engine's checker (enchant, which also lists the dictionaries) and the
    # French and English dictionaries; any other hunspell-*, aspell-* or myspell-* adds a language
    libenchant-2-dev hunspell-fr hunspell-en-us
    # local HTTPS server for running and testing the page, and its certificate
    libcpp-httplib-dev libssl-dev openssl
    # saving a file the user cannot write: the helper runs through pkexec, polkit decides
    pkexec polkitd
)

test_packages=(
    # layout checks of the C++ and of the Python tests and tools (the page's JavaScript has
    # Prettier and ESLint from npm)
    clang-format black
    # tests and benchmarks
    libgtest-dev libgmock-dev libbenchmark-dev
    xvfb xauth xdotool x11-utils dbus-x11 webkit2gtk-driver
    # another program on the X clipboard and the primary selection
    xclip xsel
    python3-pytest python3-selenium python3-xlib
    # the accessibility bus and what a screen reader reads through it
    at-spi2-core python3-pyatspi gir1.2-atspi-2.0
    # the peer notepad the benchmarks measure processor time against
    mousepad
    # reading back what the notepad printed to PDF
    poppler-utils
    # the fuzzer (make fuzz): clang, and libclang-rt-14-dev for libFuzzer and the sanitizers
    clang libclang-rt-14-dev
    # icons and the Windows resource script
    librsvg2-bin python3-pil binutils-mingw-w64-x86-64
    # the core built for Windows and its tests run there (make test-windows); dpkg-dev unpacks
    # the Debian sources of its libraries, googletest is GoogleTest's source
    g++-mingw-w64-x86-64-posix wine64 googletest xz-utils
    # the Debian package (make package): dpkg-shlibdeps for its dependencies, and its checks
    dpkg-dev lintian appstream
)

debian_packages=("${run_packages[@]}")
[[ $needs == run ]] || debian_packages+=("${test_packages[@]}")

missing=()
for package in "${debian_packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
        missing+=("$package")
done

if ((${#missing[@]})); then
    echo "setup: installing ${missing[*]}"
    sudo_if_needed=()
    [[ $(id -u) -eq 0 ]] || sudo_if_needed=(sudo)
    # Another apt or an automatic update may hold the package database: wait for it (10 min).
    apt_options=(-o DPkg::Lock::Timeout=600)
    # apt-get update takes the package lists' lock without waiting: wait here for it.
    deadline=$((SECONDS + 600))
    until said=$(LC_ALL=C "${sudo_if_needed[@]}" apt-get "${apt_options[@]}" update -qq 2>&1); do
        if [[ $said != *"Could not get lock"* ]] || ((SECONDS > deadline)); then
            echo "$said" >&2
            exit 1
        fi
        sleep 2
    done
    [[ -z $said ]] || echo "$said"
    # No recommends: python3-selenium would otherwise pull in a whole browser.
    DEBIAN_FRONTEND=noninteractive "${sudo_if_needed[@]}" \
        apt-get "${apt_options[@]}" install -y -qq --no-install-recommends "${missing[@]}"
fi

# The editor page's own dependencies, pinned by its lock file.
if [[ -f page/package-lock.json ]]; then
    stamp=page/node_modules/.package-lock.json
    if [[ ! -f $stamp || page/package-lock.json -nt $stamp ]]; then
        (cd page && npm ci --no-audit --no-fund)
    fi
fi
