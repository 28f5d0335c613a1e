#!/usr/bin/env bash
# Runs 64-bit Windows programs under wine64 for the tests.
#   wine.sh setup          make a fresh prefix in $WINEPREFIX and start its server
#   wine.sh run PROG ARGS  run one program; its output is relayed through files,
#                          because wine's background services would otherwise keep
#                          the caller's pipes open until the server exits
#   wine.sh stop           shut the server down so nothing is left running
# WINEPREFIX must be set. HOME is pointed at a folder beside the prefix, since a
# new prefix links Desktop and Documents into $HOME.
set -u
: "${WINEPREFIX:?WINEPREFIX must name the prefix folder}"
export WINEPREFIX
export WINEDEBUG=-all
export WINEARCH=win64
export WINELOADER=/usr/lib/wine/wine64
export WINESERVER=/usr/lib/wine/wineserver64
export HOME="${WINEPREFIX%/}-home"
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
mkdir -p "$HOME"

runner_name=wine.sh
launch=("$WINELOADER")
prefix_arch=win64
# shellcheck source=scripts/wine-runner.sh
. "$(dirname "$0")/wine-runner.sh"
wine_runner_main "$@"
