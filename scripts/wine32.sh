#!/usr/bin/env bash
# Runs 32-bit Windows programs (the shipped i686 build) under 32-bit wine,
# emulated by qemu-i386, in a win32 prefix. Same interface as wine.sh:
#   wine32.sh setup          make a fresh prefix in $WINEPREFIX and start its server
#   wine32.sh run PROG ARGS  run one program; its output is relayed through files,
#                            because wine's background services would otherwise
#                            keep the caller's pipes open until the server exits
#   wine32.sh stop           shut the server down so nothing is left running
# WINEPREFIX must be set. scripts/install-wine32.sh sets up the runner in
# $SADDLEBAG_WINE32_DIR (default /opt/saddlebag-wine32). Every wine process,
# the first one included, starts through its wine-preloader script, which runs
# the 32-bit loader under qemu-i386; the server is the native wineserver64.
set -u
: "${WINEPREFIX:?WINEPREFIX must name the prefix folder}"
runner=${SADDLEBAG_WINE32_DIR:-/opt/saddlebag-wine32}
preloader="$runner/lib/wine-qemu/wine-preloader"
[ -x "$preloader" ] || { echo "wine32.sh: no runner in $runner: run scripts/install-wine32.sh" >&2; exit 3; }
export WINEPREFIX
export WINEDEBUG=-all
export WINEARCH=win32
export WINELOADER="$runner/lib/wine-qemu/wine"
export WINESERVER=/usr/lib/wine/wineserver64
export HOME="${WINEPREFIX%/}-home"
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
mkdir -p "$HOME"

runner_name=wine32.sh
launch=("$preloader" "$WINELOADER")
prefix_arch=win32
# shellcheck source=scripts/wine-runner.sh
. "$(dirname "$0")/wine-runner.sh"
wine_runner_main "$@"
