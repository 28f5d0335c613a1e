#!/usr/bin/env bash
# Builds libdivsufsort as a static library for the portable saddlebag binary:
# Debian ships it only as a shared library, so its source package, at the
# version of the installed libdivsufsort-dev, is built here with the same
# headers. Idempotent: an existing build is left alone.
#
# Result: $SADDLEBAG_DIVSUFSORT_DIR (default /opt/saddlebag-divsufsort) with
# include/divsufsort.h and lib/libdivsufsort.a, where the CMake build looks.
set -euo pipefail

dir=${SADDLEBAG_DIVSUFSORT_DIR:-/opt/saddlebag-divsufsort}
[ -f "$dir/lib/libdivsufsort.a" ] && exit 0

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
# Test runs started together wait for one another here.
exec 9>>"${TMPDIR:-/tmp}/saddlebag-install-static-divsufsort.lock"
flock 9
[ -f "$dir/lib/libdivsufsort.a" ] && exit 0

version=$(dpkg-query -W -f='${Version}' libdivsufsort-dev)
codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
if ! grep -rqs -- "deb-src" /etc/apt/sources.list /etc/apt/sources.list.d/; then
  echo "install-static-divsufsort: adding the $codename source packages"
  $SUDO tee "/etc/apt/sources.list.d/saddlebag-$codename-sources.sources" >/dev/null <<EOF
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: $codename
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
  $SUDO apt-get update -qq
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# apt fetches as its own user, which must be able to write here.
chmod 755 "$work"
echo "install-static-divsufsort: building libdivsufsort $version"
# The installed version, or the current one once the archive has moved on.
(cd "$work" && { apt-get source -qq "libdivsufsort=$version" || apt-get source -qq libdivsufsort; } \
  >/dev/null 2>&1)
src=$(find "$work" -mindepth 1 -maxdepth 1 -type d -name 'libdivsufsort-*')
# Position-independent, so that it links into the default (PIE) executables too.
cmake -S "$src" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF \
  -DBUILD_EXAMPLES=OFF -DCMAKE_POSITION_INDEPENDENT_CODE=ON \
  -DCMAKE_INSTALL_PREFIX="$dir" -DCMAKE_INSTALL_LIBDIR=lib >/dev/null
cmake --build "$work/build" >/dev/null
$SUDO rm -rf "$dir.new"
DESTDIR="" cmake --install "$work/build" --prefix "$dir.new" >/dev/null
$SUDO rm -rf "$dir"
$SUDO mv "$dir.new" "$dir"
echo "install-static-divsufsort: done"
