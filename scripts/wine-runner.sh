# The part of wine.sh and wine32.sh that does not depend on the runner; they
# source it after setting:
#   runner_name   the script's name, for messages
#   launch        array: the command that starts one wine program
#   prefix_arch   win64 or win32, checked in the new prefix
# and the wine environment (WINEPREFIX, WINELOADER, WINESERVER, HOME, ...).

wine_runner_main() {
  case "${1:-}" in
    setup)
      "$WINESERVER" -k >/dev/null 2>&1 || true
      rm -rf "$WINEPREFIX"
      mkdir -p "$WINEPREFIX"
      "${launch[@]}" wineboot -i >/dev/null 2>&1 </dev/null
      "$WINESERVER" -w >/dev/null 2>&1
      # Keep one server alive for the whole test run: programs then start fast.
      "$WINESERVER" -p >/dev/null 2>&1 </dev/null
      grep -q "^#arch=$prefix_arch" "$WINEPREFIX/system.reg" 2>/dev/null ||
        { echo "$runner_name: no $prefix_arch prefix was created" >&2; exit 1; }
      echo "$runner_name: prefix ready in $WINEPREFIX"
      ;;
    run)
      shift
      [ $# -ge 1 ] || { echo "usage: $runner_name run PROGRAM [ARGS...]" >&2; exit 2; }
      local tmp rc
      tmp=$(mktemp -d)
      "${launch[@]}" "$@" >"$tmp/out" 2>"$tmp/err" </dev/null
      rc=$?
      cat "$tmp/out"
      cat "$tmp/err" >&2
      rm -rf "$tmp"
      exit $rc
      ;;
    stop)
      "$WINESERVER" -k >/dev/null 2>&1 || true
      "$WINESERVER" -w >/dev/null 2>&1 || true
      echo "$runner_name: server stopped"
      ;;
    *)
      echo "usage: $runner_name setup | run PROGRAM [ARGS...] | stop" >&2
      exit 2
      ;;
  esac
}
