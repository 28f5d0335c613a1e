#!/usr/bin/env bash
# Fails when a file includes a header of a folder above its own. The layers,
# bottom to top: runtime (the installer programs' lean runtime), io, codec,
# payload, engine, ui, app; the uninstaller beside app; tools, fuzz, tests and bench on top (they may include any layer).
set -euo pipefail
cd "$(dirname "$0")/.."
layers=(runtime io codec payload engine ui app)
status=0
for ((i = 0; i < ${#layers[@]}; i++)); do
  above=("${layers[@]:i+1}" uninstaller tools fuzz tests bench)
  # app and the uninstaller are programs side by side: neither includes the other.
  [ "${layers[i]}" = app ] && above=(uninstaller tools fuzz tests bench)
  pattern="#include \"($(IFS='|'; echo "${above[*]}"))/"
  if hits=$(git grep -nE "$pattern" -- "${layers[i]}/" 2>/dev/null); then
    echo "check-layers: ${layers[i]}/ includes a higher folder:" >&2
    echo "$hits" >&2
    status=1
  fi
done
if [ -d uninstaller ] &&
  hits=$(git grep -nE '#include "(app|tools|fuzz|tests|bench)/' -- uninstaller/ 2>/dev/null); then
  echo "check-layers: uninstaller/ includes a folder above it:" >&2
  echo "$hits" >&2
  status=1
fi
[ $status -ne 0 ] || echo "check-layers: every include points down"
exit $status
