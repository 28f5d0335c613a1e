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

case "${1:-}" in
  setup)
    "$WINESERVER" -k >/dev/null 2>&1 || true
    rm -rf "$WINEPREFIX"
    mkdir -p "$WINEPREFIX"
    "$WINELOADER" wineboot -i >/dev/null 2>&1 </dev/null
    "$WINESERVER" -w >/dev/null 2>&1
    # Keep one server alive for the whole test run: programs then start fast.
    "$WINESERVER" -p >/dev/null 2>&1 </dev/null
    test -f "$WINEPREFIX/system.reg" || { echo "wine.sh: prefix was not created" >&2; exit 1; }
    echo "wine.sh: prefix ready in $WINEPREFIX"
    ;;
  run)
    shift
    [ $# -ge 1 ] || { echo "usage: wine.sh run PROGRAM [ARGS...]" >&2; exit 2; }
    tmp=$(mktemp -d)
    "$WINELOADER" "$@" >"$tmp/out" 2>"$tmp/err" </dev/null
    rc=$?
    cat "$tmp/out"
    cat "$tmp/err" >&2
    rm -rf "$tmp"
    exit $rc
    ;;
  stop)
    "$WINESERVER" -k >/dev/null 2>&1 || true
    "$WINESERVER" -w >/dev/null 2>&1 || true
    echo "wine.sh: server stopped"
    ;;
  *)
    echo "usage: wine.sh setup | run PROGRAM [ARGS...] | stop" >&2
    exit 2
    ;;
esac
