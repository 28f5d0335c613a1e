#!/usr/bin/env bash
# Configures and builds the presets and installs the results into out/:
#   out/host/bin/   host tools (saddlebag)
#   out/win32/      the shipped 32-bit Windows programs
#   out/win64/      the same programs for x86_64, used by the tests
# Usage: scripts/build.sh [PRESET...]   (default: native win32 win64)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=$(nproc)

presets=("$@")
[ ${#presets[@]} -gt 0 ] || presets=(native win32 win64)

for preset in "${presets[@]}"; do
  echo "== build: $preset"
  cmake --preset "$preset" >/dev/null
  case "$preset" in
    native)
      cmake --build --preset native-release -j "$jobs"
      cmake --install build/native --config Release --prefix "$root/out/host" >/dev/null
      ;;
    native-asan)
      cmake --build --preset native-asan -j "$jobs"
      ;;
    win32|win64)
      cmake --build --preset "$preset" -j "$jobs"
      cmake --install "build/$preset" --prefix "$root/out/$preset" >/dev/null
      ;;
    *)
      echo "build.sh: unknown preset $preset" >&2
      exit 2
      ;;
  esac
done
