#!/usr/bin/env bash
# The main job. Installs what is missing, builds everything, builds the
# installer of the example product (examples/hello), signs the x86_64 one with
# a throwaway certificate and installs that silently under wine64 in a fresh
# prefix; then prints what the installation left: the
# installed files, "Uninst.log" and the product's Uninstall registry values.
# Then it removes the product with its uninstaller (Uninst.exe /S, the command
# of "QuietUninstallString") and shows that nothing of it is left.
# Last it opens the product's installer with its dialog on an Xvfb display of
# its own and saves the first page as out/demo/hello-dialog.png (skipped when
# no display can be made).
#
# wine64 runs x86_64 programs only on this kernel, so the demo builds the
# installer with --arch x64; the shipped i686 one is built and shown too.
#
#   bash scripts/demo.sh            the silent installation, no display needed
#   bash scripts/demo.sh --dialog   then the same product with its dialog, on
#                                   the display in DISPLAY, into a second prefix
set -euo pipefail
cd "$(dirname "$0")/.."

dialog=0
case "${1:-}" in
  "") ;;
  --dialog)
    dialog=1
    if [ -z "${DISPLAY:-}" ]; then
      echo "demo.sh: --dialog shows the installer's dialog and needs a display (DISPLAY is not set)" >&2
      exit 2
    fi
    ;;
  *)
    echo "usage: demo.sh [--dialog]" >&2
    exit 2
    ;;
esac

bash scripts/install-deps.sh
bash scripts/build.sh

tool=out/host/bin/saddlebag
work=$(mktemp -d)
export WINEPREFIX="$work/prefix"
cleanup() {
  scripts/wine.sh stop >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

echo
echo "== saddlebag build: the shipped i686 installer of examples/hello"
start=$(date +%s%N)
"$tool" build examples/hello/saddlebag.toml -o "$work/hello-setup.exe"
echo "   built in $(( ($(date +%s%N) - start) / 1000000 )) ms"
"$tool" build examples/hello/saddlebag.toml -o "$work/again.exe" -q
cmp "$work/hello-setup.exe" "$work/again.exe" && echo "   a second build gives the same bytes"

echo
echo "== saddlebag info"
"$tool" info "$work/hello-setup.exe"

echo
echo "== saddlebag build --arch x64 --silent: the same product for wine64"
"$tool" build examples/hello/saddlebag.toml --arch x64 --silent -o "$work/hello-setup-x64.exe"

echo
echo "== signing it, as the last step, with a throwaway self-signed certificate"
openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj "/CN=Saddlebag Demo Signer" \
  -keyout "$work/demo-key.pem" -out "$work/demo-cert.pem" >/dev/null 2>&1
osslsigncode sign -certs "$work/demo-cert.pem" -key "$work/demo-key.pem" -n "Hello Saddlebag" \
  -in "$work/hello-setup-x64.exe" -out "$work/hello-setup-x64-signed.exe" >/dev/null
osslsigncode verify -CAfile "$work/demo-cert.pem" -in "$work/hello-setup-x64-signed.exe" |
  grep -E '^(Signature verification|Number of verified)'
"$tool" verify "$work/hello-setup-x64-signed.exe"
echo
echo "== saddlebag info of the signed installer"
"$tool" info "$work/hello-setup-x64-signed.exe"

echo
echo "== installing the signed installer silently under wine64 in a fresh prefix"
scripts/wine.sh setup
scripts/wine.sh run "$work/hello-setup-x64-signed.exe"
product="$WINEPREFIX/drive_c/Program Files/Saddlebag Authors/Hello Saddlebag"
user_key='HKCU\Software\Saddlebag Authors\Hello Saddlebag'
uninstall_key='HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\Hello Saddlebag'
# The deferred program runs after the installer has ended and counts its run.
for _ in $(seq 100); do
  scripts/wine.sh run reg query "$user_key" /v Runs 2>/dev/null | grep -q 'REG_DWORD *0x1' && break
  sleep 0.1
done
sleep 1

echo
echo "== installed files (C:\\Program Files\\Saddlebag Authors\\Hello Saddlebag)"
(cd "$product" && find . -type f -printf '%10s  %TY-%Tm-%Td %TH:%TM  %P\n' | sort -k4)
echo
echo "== shortcuts"
find -L "$WINEPREFIX/drive_c" -name '*.lnk' -path '*Hello Saddlebag*' -printf '  C:/%P\n'
echo
echo "== the product's HKCU values (\"Runs\" 0x1: the deferred first run)"
scripts/wine.sh run reg query "$user_key" | tr -d '\r' | sed '/^$/d'
echo
echo "== Uninst.log"
tr -d '\r' <"$product/Uninst.log"
echo
echo "== Uninstall registry values"
scripts/wine.sh run reg query "$uninstall_key" | tr -d '\r' | sed '/^$/d'

echo
echo "== uninstalling silently: the \"QuietUninstallString\" command"
quiet=$(scripts/wine.sh run reg query "$uninstall_key" /v QuietUninstallString | tr -d '\r' |
  sed -n 's/.*REG_SZ *//p')
echo "   $quiet"
status=0
product_windows='C:\Program Files\Saddlebag Authors\Hello Saddlebag'
scripts/wine.sh run "$product_windows\Uninst.exe" /S "$product_windows\Uninst.log" || status=$?
echo "   exit code $status"
# The uninstaller's working copy removes Uninst.exe and the folders once the
# first process has ended.
for _ in $(seq 100); do [ -e "$product" ] || break; sleep 0.1; done

echo
echo "== what is left of Hello Saddlebag"
left=0
for path in "$WINEPREFIX/drive_c/Program Files/Saddlebag Authors" \
            "$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Hello Saddlebag"; do
  if [ -e "$path" ]; then echo "   left: $path"; left=1; fi
done
while IFS= read -r link; do echo "   left: $link"; left=1; done < <(
  find "$WINEPREFIX/drive_c/users" -name 'Hello Saddlebag*.lnk' 2>/dev/null)
for key in "$uninstall_key" "$user_key" 'HKCU\Software\Saddlebag Authors' \
           'HKLM\SOFTWARE\Saddlebag Authors'; do
  if scripts/wine.sh run reg query "$key" >/dev/null 2>&1; then echo "   left: $key"; left=1; fi
done
if [ "$status" = 0 ] && [ "$left" = 0 ]; then
  echo "   nothing: no file, folder, shortcut, registry value or key"
else
  echo "demo.sh: the uninstallation left something behind (exit code $status)" >&2
  exit 1
fi

echo
echo "== the dialog under Xvfb: the same product's installer opened, its first page saved as a picture"
"$tool" build examples/hello/saddlebag.toml --arch x64 -o "$work/hello-setup-dialog.exe" -q
bash scripts/dialog-screenshots.sh --installer "$work/hello-setup-dialog.exe" out/demo/hello-dialog.png

if [ "$dialog" = 1 ]; then
  echo
  echo "== the dialog: install Hello Saddlebag by hand (a fresh prefix; close it to end)"
  "$tool" build examples/hello/saddlebag.toml --arch x64 -o "$work/hello-setup-dialog.exe" -q
  scripts/wine.sh stop >/dev/null
  export WINEPREFIX="$work/dialog-prefix"
  scripts/wine.sh setup
  scripts/wine.sh run "$work/hello-setup-dialog.exe"
fi
echo
echo "demo: done"
