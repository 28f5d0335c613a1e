#!/usr/bin/env bash
# Decoding speed of two x86_64 setup.exe builds under wine64, side by side: the
# same 48,000,000-byte entry (half headers from /usr/include, half host
# programs) is packed behind each stub and installed silently, the two
# installers taking turns so that both see the same machine conditions.
#   bench/setup_decode_bench.sh STUB_A STUB_B [ROUNDS]   (default 5 rounds)
# Needs out/host/bin/saddlebag (scripts/build.sh native). Prints every time
# and the median of each stub in seconds, wine's start-up included.
set -euo pipefail
[ $# -ge 2 ] || { echo "usage: $0 STUB_A STUB_B [ROUNDS]" >&2; exit 2; }
root=$(cd "$(dirname "$0")/.." && pwd)
stubs=("$(realpath "$1")" "$(realpath "$2")")
rounds=${3:-5}
tool=${SADDLEBAG:-$root/out/host/bin/saddlebag}
work=$(mktemp -d)
export WINEPREFIX=$work/wineprefix
trap '"$root/scripts/wine.sh" stop >/dev/null 2>&1 || true; rm -rf "$work"' EXIT

python3 - "$work/input.bin" <<'PY'
import glob, os, sys
limit, written = 48_000_000, 0
with open(sys.argv[1], "wb") as out:
    for path in sorted(glob.glob("/usr/include/**/*.h", recursive=True)):
        if written >= limit // 2:
            break
        data = open(path, "rb").read()
        out.write(data)
        written += len(data)
    for path in ["/usr/bin/cmake", "/usr/bin/ctest", "/usr/bin/cpack"]:
        data = open(os.path.realpath(path), "rb").read()[: limit - written]
        out.write(data)
        written += len(data)
PY
cat >"$work/project.toml" <<'TOML'
[product]
name = "Decode Bench"
company = "Bench"
version = "1.0.0"

[install]
destination = '${ProgramsPath}\DecodeBench'

[[component]]
name = "Data"

  [[component.action]]
  file = "input.bin"
  to = '${ProductPath}'
TOML
for i in 0 1; do
  "$tool" build "$work/project.toml" --silent --arch x64 --stub "${stubs[$i]}" -o "$work/setup$i.exe" -q
done

"$root/scripts/wine.sh" setup >/dev/null
installed=$WINEPREFIX/drive_c/Program\ Files/DecodeBench/input.bin
times=("" "")
for round in $(seq "$rounds"); do
  for i in 0 1; do
    rm -f "$installed"
    start=$(date +%s.%N)
    "$root/scripts/wine.sh" run "$work/setup$i.exe" >/dev/null
    end=$(date +%s.%N)
    cmp -s "$installed" "$work/input.bin" || { echo "setup$i.exe: installed file differs" >&2; exit 1; }
    t=$(echo "$end - $start" | bc)
    times[$i]+="$t "
    echo "round $round ${stubs[$i]}: $t s"
  done
done
for i in 0 1; do
  median=$(echo "${times[$i]}" | tr ' ' '\n' | grep . | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')
  echo "median ${stubs[$i]}: $median s"
done
