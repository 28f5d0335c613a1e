#!/usr/bin/env bash
# The main job. Installs what is missing, builds, and shows what Saddlebag can
# do so far: the block-sorting codec compresses a file and restores it exactly.
# Building and installing an example product arrives with the builder.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
bash scripts/build.sh native

tool=out/host/bin/saddlebag
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

input=README.md
"$tool" compress "$input" "$work/readme.sbz"
"$tool" decompress "$work/readme.sbz" "$work/readme.out"
cmp "$input" "$work/readme.out"
echo "demo: $input: $(stat -c %s "$input") bytes -> $(stat -c %s "$work/readme.sbz") compressed, restored exactly"
