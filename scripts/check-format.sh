#!/usr/bin/env bash
# Fails when a tracked C++ file deviates from .clang-format, naming each one.
# With --fix it formats them in place instead.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files '*.cpp' '*.h')
if [ "${1:-}" = "--fix" ]; then
  clang-format -i "${files[@]}"
  exit 0
fi
# One run over every file; each deviation is reported as "file:line:col: error".
mapfile -t deviating < <(clang-format --dry-run --Werror "${files[@]}" 2>&1 |
  sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: error.*/\1/p' | sort -u)
if [ ${#deviating[@]} -gt 0 ]; then
  echo "check-format: ${#deviating[@]} file(s) deviate from .clang-format (scripts/check-format.sh --fix):" >&2
  printf '  %s\n' "${deviating[@]}" >&2
  exit 1
fi
echo "check-format: ${#files[@]} files formatted"
