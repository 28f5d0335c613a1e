#!/usr/bin/env bash
# Pictures of setup.exe's dialog, taken under wine64 on an Xvfb display.
#   scripts/dialog-screenshots.sh [--dpi N] [FOLDER]
#       the README's pictures of an example product's licence, settings and
#       installation pages (default folder: docs/)
#   scripts/dialog-screenshots.sh --installer SETUP_EXE PNG
#       the first page of any x86_64 installer that is not silent
#   --dpi N (first): the screen's DPI is N (wine's LogPixels) instead of 96;
#       the README's pictures are then named dialog-PAGE-Ndpi.png
# Builds what is missing: the win64 preset (setup.exe and the dialog driver
# in out/win64/) and the native dialog_screens program. Without Xvfb, xwd or
# ImageMagick no display can be made: the script says so and ends with 0.
set -euo pipefail
cd "$(dirname "$0")/.."

for program in Xvfb xwd convert; do
  if ! command -v "$program" >/dev/null; then
    echo "dialog-screenshots: no $program, so no display can be made; no pictures taken"
    exit 0
  fi
done

if [ ! -f out/win64/setup.exe ] || [ ! -f out/win64/dialog_driver.exe ] || [ ! -f out/win64/dialog_hold.exe ]; then
  bash scripts/build.sh win64
fi
# Configured again, so that it sees the win64 programs.
cmake --preset native >/dev/null
cmake --build --preset native-release --target dialog_screens >/dev/null
screens=build/native/tests/dialog/Release/dialog_screens

dpi=()
suffix=""
if [ "${1:-}" = "--dpi" ]; then
  [ $# -ge 2 ] || { echo "usage: dialog-screenshots.sh --dpi N [FOLDER]" >&2; exit 2; }
  dpi=(--dpi "$2")
  [ "$2" = 96 ] || suffix="-$2dpi"
  shift 2
fi

if [ "${1:-}" = "--installer" ]; then
  [ $# -eq 3 ] || { echo "usage: dialog-screenshots.sh --installer SETUP_EXE PNG" >&2; exit 2; }
  mkdir -p "$(dirname "$3")"
  "$screens" "${dpi[@]}" --installer "$2" "$3"
else
  folder=${1:-docs}
  mkdir -p "$folder"
  "$screens" "${dpi[@]}" "$folder"
  for page in licence settings installing; do
    echo "dialog-screenshots: $folder/dialog-$page$suffix.png"
  done
fi
