#!/usr/bin/env bash
# Runs the libFuzzer targets of the fuzz preset (fuzz/) on their seed corpora.
#
#   scripts/fuzz.sh TARGET [SECONDS]   one target, 600 s unless given; the inputs
#                                      it adds go to $FUZZ_WORK/corpus/TARGET
#   scripts/fuzz.sh --smoke [SECONDS]  every target for 12 s (or SECONDS) on its
#                                      committed corpus; fails on any finding
#   scripts/fuzz.sh --seeds            rewrites the generated seeds in fuzz/corpus
#   scripts/fuzz.sh --list             the targets
#
# An input that takes longer than 10 s or a run that passes 2 GiB counts as a
# finding, like a crash or a sanitizer report. Findings are saved in
# $FUZZ_WORK/findings/TARGET/; replay one with build/fuzz/fuzz/fuzz_TARGET FILE.
#
# Environment: FUZZ_WORK (default build/fuzz) holds the added inputs and the
# findings; FUZZ_BIN (default build/fuzz/fuzz) the targets, so that a long
# campaign can run copies while the tree is rebuilt; FUZZ_NO_BUILD=1 skips
# building the fuzz preset.
set -euo pipefail
cd "$(dirname "$0")/.."

targets=(payload stream_decoder codec_roundtrip records_settings variables logo_licence patterns
         project uninstall_log)
bin=${FUZZ_BIN:-build/fuzz/fuzz}
work=${FUZZ_WORK:-build/fuzz}

build() {
  [ "${FUZZ_NO_BUILD:-0}" = 1 ] && return
  cmake --preset fuzz >/dev/null
  cmake --build --preset fuzz -j "$(nproc)" >/dev/null
}

# run TARGET SECONDS NEW_CORPUS_FOLDER
run() {
  local target=$1 seconds=$2 fresh=$3
  local findings=$work/findings/$target
  mkdir -p "$fresh" "$findings"
  local options=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
                 -artifact_prefix="$findings/")
  [ -f "fuzz/dict/$target.dict" ] && options+=(-dict="fuzz/dict/$target.dict")
  # Scratch files of the targets go to a folder removed afterwards.
  local scratch
  scratch=$(mktemp -d)
  local status=0
  TMPDIR=$scratch ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1} \
    UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1} \
    "$bin/fuzz_$target" "${options[@]}" "$fresh" "fuzz/corpus/$target" || status=$?
  rm -rf "$scratch"
  return $status
}

case "${1:-}" in
  --list)
    printf '%s\n' "${targets[@]}"
    ;;
  --seeds)
    build
    "$bin/fuzz_make_seeds" fuzz/corpus
    ;;
  --smoke)
    seconds=${2:-12}
    build
    failed=()
    for target in "${targets[@]}"; do
      echo "== fuzz smoke: $target (${seconds} s)"
      fresh=$(mktemp -d)
      if ! run "$target" "$seconds" "$fresh" >"$fresh.log" 2>&1; then
        tail -n 40 "$fresh.log"
        failed+=("$target")
      else
        grep -E '^stat::number_of_executed_units|^#[0-9]+.*DONE' "$fresh.log" | tail -n 2 || true
      fi
      rm -rf "$fresh" "$fresh.log"
    done
    if [ ${#failed[@]} -ne 0 ]; then
      echo "fuzz smoke: findings in ${failed[*]} (see $work/findings/)"
      exit 1
    fi
    echo "fuzz smoke: no findings"
    ;;
  ""|-h|--help)
    sed -n '2,21p' "$0"
    exit 2
    ;;
  *)
    target=$1
    if [[ ! " ${targets[*]} " =~ " $target " ]]; then
      echo "unknown target $target; one of: ${targets[*]}" >&2
      exit 2
    fi
    build
    run "$target" "${2:-600}" "$work/corpus/$target"
    ;;
esac
