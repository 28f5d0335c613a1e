#!/usr/bin/env bash
# Configures and builds the presets and installs the results into out/:
#   out/host/bin/   host tools (saddlebag)
#   out/win32/      the shipped 32-bit Windows programs
#   out/win64/      the same programs for x86_64, used by the tests
# Usage: scripts/build.sh [PRESET...]   (default: win32 win64 native)
# The Windows presets come first: the native build embeds their setup.exe and
# its tests run it under wine64.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=$(nproc)

presets=("$@")
[ ${#presets[@]} -gt 0 ] || presets=(win32 win64 native)

for preset in "${presets[@]}"; do
  echo "== build: $preset"
  extra=()
  case "$preset" in
    native|native-asan)
      # Built together with the Windows presets: their setup.exe must be there.
      if [[ " ${presets[*]} " == *" win64 "* ]]; then extra+=(-DSADDLEBAG_REQUIRE_WINDOWS_STUBS=ON); fi
      ;;
  esac
  cmake --preset "$preset" "${extra[@]}" >/dev/null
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
