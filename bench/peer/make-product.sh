#!/usr/bin/env bash
# Makes the peer benchmark's product in DIR from files on this machine, the
# same set on every run: bin/ holds 60 x86_64 Windows DLLs of wine's library
# folder (every fourth by name from 100 KB to 2 MB), doc/ the Debian copyright
# texts of the first 140 packages by name (many are identical, as licence texts
# in a real product are), html/ the first 50 HTML pages under /usr/share/doc.
# Usage: bench/peer/make-product.sh DIR
set -euo pipefail
dir=${1:?usage: make-product.sh DIR}
dlls=/usr/lib/x86_64-linux-gnu/wine/x86_64-windows
mkdir -p "$dir/bin" "$dir/doc" "$dir/html"
export LC_ALL=C
# The first N lines, reading all input: `head` would end the pipe early and
# its writer's SIGPIPE fails the script under pipefail.
first() { awk -v n="$1" 'NR <= n'; }

find "$dlls" -maxdepth 1 -name '*.dll' -size +100k -size -2048k -printf '%f\n' | sort |
  awk 'NR % 4 == 1' | first 60 | while read -r f; do cp "$dlls/$f" "$dir/bin/$f"; done

find /usr/share/doc -mindepth 2 -maxdepth 2 -name copyright -type f | sort | first 140 |
  while read -r f; do
    package=$(basename "$(dirname "$f")")
    cp "$f" "$dir/doc/$package-copyright.txt"
  done

# Names that differ only in case would be one file on Windows: the first wins.
find /usr/share/doc -name '*.html' -type f | sort |
  awk '{name = substr($0, 16); gsub("/", "_", name); if (!seen[tolower(name)]++) print}' |
  first 50 | while read -r f; do
    name=${f#/usr/share/doc/}
    cp "$f" "$dir/html/${name//\//_}"
  done
