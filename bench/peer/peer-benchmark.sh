#!/usr/bin/env bash
# Saddlebag next to NSIS on the same product, side by side in one run.
#
# The product is made from files on this machine, the same set every run:
# 60 x86_64 Windows DLLs from wine's library folder, and texts and HTML pages
# from /usr/share/doc, in three folders. It is built into a silent x64
# installer by `saddlebag build` and by makensis (solid LZMA, zlib, bzip2),
# each installer is installed under wine64 into a fresh folder, the tools
# alternating run by run, and the first installation of each is compared with
# the product byte for byte. Printed: installer sizes, median build and install
# times, and their ratios to Saddlebag's.
#
# Saddlebag's installer decodes ahead on every processor but the first; the
# row sb-1thread installs the same installer with SADDLEBAG_DECODE_WORKERS=0
# in its environment, which starts no worker: one thread decodes everything,
# as on a machine with one processor.
#
# Usage: bench/peer/peer-benchmark.sh [--runs N] [--work DIR]
# Needs scripts/build.sh to have run (out/host/bin/saddlebag carries the x64
# setup.exe) and makensis (scripts/install-deps.sh --bench installs nsis).
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$(pwd)
runs=5
work=/tmp/saddlebag-peer-bench
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs=$2; shift 2 ;;
    --work) work=$2; shift 2 ;;
    *) echo "usage: $0 [--runs N] [--work DIR]" >&2; exit 2 ;;
  esac
done
saddlebag=${SADDLEBAG:-$root/out/host/bin/saddlebag}
[ -x "$saddlebag" ] || { echo "peer-benchmark: no $saddlebag; run scripts/build.sh first" >&2; exit 1; }
command -v makensis >/dev/null || { echo "peer-benchmark: no makensis; run scripts/install-deps.sh --bench" >&2; exit 1; }

rm -rf "$work"
mkdir -p "$work"
product=$work/product
bash "$root/bench/peer/make-product.sh" "$product"
files=$(find "$product" -type f | wc -l)
bytes=$(du -sb "$product" | cut -f1)
duplicates=$(find "$product" -type f -exec sha256sum {} + | cut -d' ' -f1 | sort | uniq -c |
  awk '$1 > 1 {n += $1 - 1} END {print n + 0}')
echo "product: $files files, $bytes bytes; $duplicates files repeat the content of another"

# --- the two projects ------------------------------------------------------
cat >"$work/saddlebag.toml" <<TOML
[product]
name = "Peer Bench"
company = "Saddlebag Authors"
version = "1.0"

[install]
destination = 'C:\peerbench\saddlebag'
silent = true

[build]
file_time = 2024-06-01T12:00:00Z

# The NSIS scripts write no uninstaller either.
[uninstall]
builtin = false

[[language]]
id = 1033

[[component]]
name = "Everything"

  [[component.action]]
  file = "product"
  to = '\${ProductPath}'
TOML

nsis_script() {  # compressor, solid (/SOLID or empty), output
  cat <<NSI
Unicode true
Target amd64-unicode
SetCompressor $2 $1
Name "Peer Bench"
OutFile "$3"
InstallDir "C:\\peerbench\\nsis-$1"
RequestExecutionLevel admin
SilentInstall silent
Section
  SetOutPath "\$INSTDIR"
  File /r "$product/*"
SectionEnd
NSI
}
nsis_script lzma /SOLID nsis-lzma.exe >"$work/nsis-lzma.nsi"
nsis_script zlib "" nsis-zlib.exe >"$work/nsis-zlib.nsi"
nsis_script bzip2 "" nsis-bzip2.exe >"$work/nsis-bzip2.nsi"

now() { date +%s.%N; }
median() { sort -g | awk '{v[NR]=$1} END {if (NR % 2) print v[(NR+1)/2]; else print (v[NR/2]+v[NR/2+1])/2}'; }

# --- building ------------------------------------------------------------------
tools=(saddlebag nsis-lzma nsis-zlib nsis-bzip2)
installers=(saddlebag sb-1thread nsis-lzma nsis-zlib nsis-bzip2)
declare -A build_times install_times
build() {  # tool
  case "$1" in
    saddlebag) (cd "$work" && "$saddlebag" build saddlebag.toml --arch x64 -q -o saddlebag.exe) ;;
    *) (cd "$work" && makensis -V1 "$1.nsi" >/dev/null) ;;
  esac
}
for ((run = 1; run <= 3; run++)); do
  for tool in "${tools[@]}"; do
    start=$(now); build "$tool"; end=$(now)
    build_times[$tool]+="$(awk -v a="$start" -v b="$end" 'BEGIN {print b - a}') "
  done
done

# --- installing ------------------------------------------------------------------
export WINEPREFIX=$work/prefix
bash "$root/scripts/wine.sh" setup >/dev/null
trap 'bash "$root/scripts/wine.sh" stop >/dev/null' EXIT
destination() {
  case "$1" in
    saddlebag | sb-1thread) echo "$WINEPREFIX/drive_c/peerbench/saddlebag" ;;
    *) echo "$WINEPREFIX/drive_c/peerbench/$1" ;;
  esac
}
install() {  # tool
  rm -rf "$(destination "$1")"
  case "$1" in
    saddlebag) bash "$root/scripts/wine.sh" run "$work/saddlebag.exe" >/dev/null ;;
    sb-1thread)
      SADDLEBAG_DECODE_WORKERS=0 bash "$root/scripts/wine.sh" run "$work/saddlebag.exe" >/dev/null ;;
    *) bash "$root/scripts/wine.sh" run "$work/$1.exe" /S >/dev/null ;;
  esac
}
for ((run = 1; run <= runs; run++)); do
  order=("${installers[@]}")
  # Every other run backwards, so neither tool always runs first.
  if ((run % 2 == 0)); then order=(nsis-bzip2 nsis-zlib nsis-lzma sb-1thread saddlebag); fi
  for tool in "${order[@]}"; do
    start=$(now); install "$tool"; end=$(now)
    install_times[$tool]+="$(awk -v a="$start" -v b="$end" 'BEGIN {print b - a}') "
    if ((run == 1)); then
      diff -r "$product" "$(destination "$tool")" >/dev/null ||
        { echo "peer-benchmark: $tool installed something other than the product" >&2; exit 1; }
    fi
  done
done

# --- the table -----------------------------------------------------------------
times() { echo "$1" | tr ' ' '\n' | grep . | median; }
echo
echo "$runs installs and 3 builds per tool, medians; load average: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "ratios: Saddlebag's figure divided by the tool's (below 1: Saddlebag is smaller or faster)"
echo
printf '| %-10s | %12s | %6s | %9s | %6s | %11s | %6s |\n' tool "size (bytes)" ratio "build (s)" ratio \
  "install (s)" ratio
echo '| ---------- | ------------ | ------ | --------- | ------ | ----------- | ------ |'
sb_size=$(stat -c %s "$work/saddlebag.exe")
sb_build=$(times "${build_times[saddlebag]}")
sb_install=$(times "${install_times[saddlebag]}")
for tool in "${installers[@]}"; do
  [ "$tool" = sb-1thread ] && build_times[$tool]=${build_times[saddlebag]}
  size=$(stat -c %s "$work/${tool/sb-1thread/saddlebag}.exe")
  b=$(times "${build_times[$tool]}")
  i=$(times "${install_times[$tool]}")
  awk -v t="$tool" -v s="$size" -v b="$b" -v i="$i" -v ss="$sb_size" -v sb="$sb_build" -v si="$sb_install" \
    'BEGIN {printf "| %-10s | %12d | %6.3f | %9.3f | %6.2f | %11.3f | %6.2f |\n", t, s, ss / s, b, sb / b, i, si / i}'
done
