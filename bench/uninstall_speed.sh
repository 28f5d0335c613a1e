#!/usr/bin/env bash
# Removal against installation: a product of 5,000 files and 50 MB (50 folders
# of 100 files of 10,000 bytes, base64 text of random bytes) is built with
# `saddlebag build --arch x64 --silent`, installed under wine64 in a fresh
# prefix and removed with its built-in uninstaller (Uninst.exe /S), several
# rounds; prints each round's times and ratio (removal / install) and the
# medians. Install and removal of one round run back to back, so the round's
# ratio sees one machine load; on a shared machine it is the figure to read.
# Both times include starting the program under wine and, for the removal,
# the uninstaller's working copy removing Uninst.exe and the emptied folder.
#
#   bash bench/uninstall_speed.sh [ROUNDS]   (default 3; after scripts/build.sh;
#   SADDLEBAG_TOOL names another saddlebag than out/host/bin/saddlebag)
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-3}
tool=${SADDLEBAG_TOOL:-out/host/bin/saddlebag}
[ -x "$tool" ] || { echo "uninstall_speed.sh: build first (scripts/build.sh)" >&2; exit 2; }

work=$(mktemp -d)
export WINEPREFIX="$work/prefix"
cleanup() {
  scripts/wine.sh stop >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/data"
for folder in $(seq -w 1 50); do
  mkdir -p "$work/data/folder$folder"
  # 100 files of 10,000 bytes from one stream of random text.
  head -c 750000 /dev/urandom | base64 -w 0 | head -c 1000000 |
    split -b 10000 -a 3 -d - "$work/data/folder$folder/file"
done
cat >"$work/bench.toml" <<'TOML'
[product]
name = "Removal Bench"
[install]
destination = '${ProgramsPath}\Removal Bench'
[build]
file_time = 2024-06-01T12:00:00Z
[[component]]
name = "Data"
  [[component.action]]
  file = "data"
  to = '${ProductPath}'
TOML
echo "product: $(find "$work/data" -type f | wc -l) files," \
  "$(find "$work/data" -type f -printf '%s\n' | awk '{ s += $1 } END { print s }') bytes"
"$tool" build "$work/bench.toml" --arch x64 --silent -q -o "$work/setup.exe"
scripts/wine.sh setup >/dev/null

product="$WINEPREFIX/drive_c/Program Files/Removal Bench"
windows='C:\Program Files\Removal Bench'
now() { date +%s%N; }
installs=()
removals=()
ratios=()
ratio() { awk -v r="$1" -v i="$2" 'BEGIN { printf "%.2f", r / i }'; }
for round in $(seq "$rounds"); do
  start=$(now)
  scripts/wine.sh run "$work/setup.exe"
  installs+=($(( ($(now) - start) / 1000000 )))
  [ "$(find "$product" -type f -name 'file*' | wc -l)" = 5000 ] ||
    { echo "uninstall_speed.sh: the installation is incomplete" >&2; exit 1; }
  start=$(now)
  scripts/wine.sh run "$windows\\Uninst.exe" /S "$windows\\Uninst.log"
  for _ in $(seq 2000); do [ -e "$product" ] || break; sleep 0.05; done
  [ ! -e "$product" ] || { echo "uninstall_speed.sh: the product folder stayed" >&2; exit 1; }
  removals+=($(( ($(now) - start) / 1000000 )))
  ratios+=("$(ratio "${removals[-1]}" "${installs[-1]}")")
  echo "round $round: install ${installs[-1]} ms, removal ${removals[-1]} ms, ratio ${ratios[-1]}"
done
median() { printf '%s\n' "$@" | sort -g | sed -n "$(( ($# + 1) / 2 ))p"; }
echo "median: install $(median "${installs[@]}") ms, removal $(median "${removals[@]}") ms," \
  "ratio $(median "${ratios[@]}") (limit: 2)"
