#!/usr/bin/env bash
# Installs the Debian packages that building and testing Saddlebag need.
# Idempotent: packages already present are not installed again, and the
# package lists are refreshed only when something is missing.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  googletest libgtest-dev libbenchmark-dev
  mingw-w64 mingw-w64-tools g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix
  wine64 xvfb xauth x11-apps imagemagick
  libbz2-dev libdivsufsort-dev libcli11-dev libtomlplusplus-dev
  clang-format osslsigncode openssl
  dpkg-dev lintian zip unzip help2man man-db file
  # The fuzz preset: clang with its sanitizer and libFuzzer runtimes.
  clang libclang-rt-14-dev
)
# --bench: also what the peer benchmark (bench/peer/) compares against.
if [ "${1:-}" = "--bench" ]; then packages+=(nsis); fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

# The portable saddlebag links libdivsufsort statically, which Debian ships
# only as a shared library: it is built from the source package.
static_divsufsort() {
  bash "$(dirname "$0")/install-static-divsufsort.sh"
}

if [ ${#missing[@]} -eq 0 ]; then
  static_divsufsort
  echo "install-deps: everything is installed"
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
# wine32 must stay absent: with it the plain `wine` launcher picks the 32-bit
# loader, which this kernel cannot run.
if dpkg-query -W -f='${Status}' wine32 2>/dev/null | grep -q 'install ok installed'; then
  echo "install-deps: wine32 is installed; the tests call /usr/lib/wine/wine64 directly"
fi
static_divsufsort
echo "install-deps: done"
