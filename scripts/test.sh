#!/usr/bin/env bash
# Installs what is missing, builds every preset and runs every test: the native
# tests, the same tests under AddressSanitizer and UndefinedBehaviorSanitizer,
# and the Windows tests under wine64; the end-to-end install test runs both the
# x86_64 and the shipped i686 setup.exe. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."
start=$(date +%s)

bash scripts/install-deps.sh
# Formatting and the direction of includes first: a deviation fails the run
# before anything is built.
bash scripts/check-format.sh
bash scripts/check-layers.sh
# The runner for the shipped i686 setup.exe (32-bit wine under qemu-i386): with
# it, the native end-to-end install test runs the i686 build too.
bash scripts/install-wine32.sh
bash scripts/build.sh win32 win64 native native-asan

jobs=$(nproc)
status=0
echo "== test: native"
ctest --preset native-release -j "$jobs" || status=1
echo "== test: native-asan"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --preset native-asan -j "$jobs" || status=1
echo "== test: win64 under wine64"
ctest --preset win64 || status=1

echo "== tests took $(( $(date +%s) - start )) s"
exit $status
