#!/usr/bin/env bash
# Unpacks the Debian sources of the libraries that the Windows core builds for itself
# (Debian ships them compiled for Linux only) into DEST (default build/windows-sources).
# apt runs with its own state under DEST: the machine's sources list is left as it is,
# and nothing is kept outside build/. Safe to run again: a stamp skips the download.
set -euo pipefail
cd "$(dirname "$0")/.."
dest=$(realpath -m "${1:-build/windows-sources}")

# name=version of each source package. uriparser comes from the next release: the
# bookworm archive no longer serves its tarballs.
packages=(brotli=1.0.9-2 simdjson=3.0.1-1 uchardet=0.0.7-1 uriparser=0.9.8+dfsg-2)
stamp=$dest/.unpacked
if [[ -f $stamp && $(cat "$stamp") == "${packages[*]}" ]]; then
    exit 0
fi

apt_state=$dest/apt
mkdir -p "$apt_state/sources" "$apt_state/lists/partial" "$apt_state/cache/archives/partial" \
    "$dest/downloads"
for suite in "bookworm" "trixie"; do
    cat >"$apt_state/sources/$suite.sources" <<SOURCES
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: $suite
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
done
apt_options=(-o "Dir::Etc::SourceParts=$apt_state/sources" -o Dir::Etc::SourceList=/dev/null
    -o "Dir::State::Lists=$apt_state/lists" -o "Dir::Cache=$apt_state/cache"
    -o Debug::NoLocking=1 -o APT::Sandbox::User=root -qq)
apt-get "${apt_options[@]}" update

# Only the upstream tarball is needed (Debian's own changes are packaging); apt checks
# it against the signed index while downloading. A missing .dsc is not fatal.
cd "$dest/downloads"
for package in "${packages[@]}"; do
    name=${package%%=*}
    version=${package#*=}
    upstream=${version%-*}
    # A first try can stop at the missing .dsc before the tarball: one more.
    for _ in 1 2; do
        compgen -G "${name}_${upstream}.orig.tar.*" >/dev/null && break
        apt-get "${apt_options[@]}" source --download-only "$package" || true
    done
    tarball=$(compgen -G "${name}_${upstream}.orig.tar.*" | head -n 1) || {
        echo "windows-sources: no source tarball for $package" >&2
        exit 1
    }
    rm -rf "${dest:?}/$name"
    mkdir -p "$dest/$name"
    tar -xf "$tarball" -C "$dest/$name" --strip-components=1
done
echo "${packages[*]}" >"$stamp"
