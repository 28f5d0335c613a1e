#!/usr/bin/env bash
# Sets up the runner for the shipped i686 setup.exe: 32-bit wine emulated by
# qemu-i386, because this kernel cannot run 32-bit programs and has no binfmt
# support. Idempotent: finished parts are left alone.
#
# What it installs:
#   qemu-user (>= 10)  system-wide; from <codename>-backports when the release's
#                      own is older (7.2 cannot run 32-bit wine)
#   $SADDLEBAG_WINE32_DIR (default /opt/saddlebag-wine32):
#     root/            Debian's wine32:i386 with every i386 library it depends on,
#                      unpacked with dpkg-deb -x (not installed through dpkg, so
#                      wine64 and the system's libraries stay as they are)
#     lib/wine-qemu/wine            a copy of the 32-bit loader
#     lib/wine-qemu/wine-preloader  a script wine runs instead of its preloader
#                                   for every new process: it starts the loader
#                                   under qemu-i386 with root/ as sysroot
#     lib/i386-linux-gnu, share     links into root/, where the loader copy
#                                   looks for its libraries and data
# The server is the native /usr/lib/wine/wineserver64 of the wine64 package, so
# wine32 is taken at exactly wine64's version.
set -euo pipefail

dir=${SADDLEBAG_WINE32_DIR:-/opt/saddlebag-wine32}
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
updated=0
# Test runs started together wait for one another here, and for other apt
# users at the dpkg lock.
lock_file="${TMPDIR:-/tmp}/saddlebag-install-wine32.lock"
exec 9>>"$lock_file"
flock 9
apt_wait=(-o DPkg::Lock::Timeout=600)

apt_update_once() {
  if [ $updated -eq 0 ]; then
    $SUDO apt-get update -qq
    updated=1
  fi
}

qemu_major() {
  command -v qemu-i386 >/dev/null 2>&1 || { echo 0; return; }
  qemu-i386 --version | sed -n '1s/.*version \([0-9]*\)\..*/\1/p'
}

# --- wine64: its server serves the 32-bit prefix too -------------------------
if [ ! -x /usr/lib/wine/wineserver64 ]; then
  echo "install-wine32: installing wine64"
  apt_update_once
  $SUDO apt-get install "${apt_wait[@]}" -y -qq --no-install-recommends wine64 >/dev/null
fi
wine_version=$(dpkg-query -W -f='${Version}' wine64)

# --- qemu-user >= 10 ----------------------------------------------------------
if [ "$(qemu_major)" -lt 10 ]; then
  codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
  apt_update_once
  candidate=$(apt-cache policy qemu-user | sed -n 's/^ *Candidate: \(1:\)\{0,1\}\([0-9]*\)\..*/\2/p')
  target=()
  if [ "${candidate:-0}" -lt 10 ]; then
    if ! grep -rqs -- "$codename-backports" /etc/apt/sources.list /etc/apt/sources.list.d/; then
      echo "install-wine32: adding the $codename-backports source"
      $SUDO tee "/etc/apt/sources.list.d/saddlebag-$codename-backports.sources" >/dev/null <<EOF
Types: deb
URIs: http://deb.debian.org/debian
Suites: $codename-backports
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
      $SUDO apt-get update -qq
    fi
    target=(-t "$codename-backports")
  fi
  echo "install-wine32: installing qemu-user ${target[*]}"
  $SUDO apt-get install "${apt_wait[@]}" -y -qq --no-install-recommends "${target[@]}" qemu-user \
    >/dev/null
  [ "$(qemu_major)" -ge 10 ] || { echo "install-wine32: qemu-i386 is older than 10" >&2; exit 1; }
fi

# --- the i386 wine tree -------------------------------------------------------
stamp="$dir/installed"
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "wine32 $wine_version" ] &&
   [ -x "$dir/lib/wine-qemu/wine-preloader" ]; then
  echo "install-wine32: everything is installed in $dir (wine32 $wine_version, $(qemu-i386 --version | head -1))"
  exit 0
fi

echo "install-wine32: unpacking wine32:i386 $wine_version and its libraries into $dir"
work="$dir.new"
$SUDO rm -rf "$work"
$SUDO mkdir -p "$work/apt/lists/partial" "$work/apt/archives/partial" "$work/debs" "$work/root"
$SUDO touch "$work/apt/status"
# A private apt state that knows only i386 and has nothing installed: the
# system's dpkg database and architecture list are not touched, and the
# resolver lists the whole dependency closure.
apt_private=(
  -o "APT::Architecture=i386" -o "APT::Architectures=i386"
  -o "Dir::State::status=$work/apt/status" -o "Dir::State::Lists=$work/apt/lists"
  -o "Dir::Cache=$work/apt" -o "Dir::Cache::archives=$work/apt/archives"
  -o "APT::Install-Recommends=false" -o "APT::Sandbox::User=root"
)
$SUDO apt-get "${apt_private[@]}" update -qq
$SUDO apt-get "${apt_private[@]}" -s install "wine32=$wine_version" >"$work/resolved.txt"
# "Inst NAME (VERSION ARCHIVE [ARCH])" -> NAME:ARCH=VERSION
sed -n 's/^Inst \([^ ]*\) (\([^ ]*\) .*\[\([a-z0-9]*\)\]).*/\1:\3=\2/p' "$work/resolved.txt" \
  | sed 's/:all=/=/' >"$work/packages.txt"
grep -q "^wine32:i386=" "$work/packages.txt" ||
  { echo "install-wine32: apt did not resolve wine32:i386 $wine_version" >&2; cat "$work/resolved.txt" >&2; exit 1; }
echo "install-wine32: $(wc -l <"$work/packages.txt") packages"
(cd "$work/debs" && $SUDO apt-get "${apt_private[@]}" download -qq $(cat "$work/packages.txt"))
for deb in "$work"/debs/*.deb; do
  $SUDO dpkg-deb -x "$deb" "$work/root"
done

root="$work/root"
# What libwine's maintainer script does: zlib from the mingw package, marked as
# a wine builtin.
for pair in i686:i386 x86_64:x86_64; do
  for in in "$root/usr/${pair%%:*}-w64-mingw32/lib/"zlib*.dll; do
    out="$root/usr/lib/i386-linux-gnu/wine/${pair##*:}-windows/$(basename "$in")"
    { head -c 64 "$in"; printf 'Wine builtin DLL'; printf '\0%.0s' $(seq 16); tail -c +97 "$in"; } |
      $SUDO tee "$out" >/dev/null
  done
done
# The emulated dynamic linker reads root/etc/ld.so.cache (qemu's -L sysroot
# comes first), so the i386 libraries are found there and never the host's.
echo 'include /etc/ld.so.conf.d/*.conf' | $SUDO tee "$root/etc/ld.so.conf" >/dev/null
$SUDO ldconfig -r "$root"

# The loader finds ntdll.so at ../i386-linux-gnu/wine and its data at
# ../../share/wine, relative to its own folder.
$SUDO mkdir -p "$work/lib/wine-qemu"
$SUDO cp "$root/usr/lib/wine/wine" "$work/lib/wine-qemu/wine"
$SUDO ln -s ../root/usr/lib/i386-linux-gnu "$work/lib/i386-linux-gnu"
$SUDO ln -s root/usr/share "$work/share"
$SUDO tee "$work/lib/wine-qemu/wine-preloader" >/dev/null <<EOF
#!/bin/sh
# wine starts every process as "wine-preloader LOADER ARGS..."; the loader runs
# under qemu-i386 with the unpacked i386 tree as sysroot. WINELOADERNOEXEC keeps
# the loader from starting this script again.
WINELOADERNOEXEC=1 exec /usr/bin/qemu-i386 -L "$dir/root" "\$@"
EOF
$SUDO chmod 755 "$work/lib/wine-qemu/wine-preloader"

# Downloads and apt state are not needed any more.
$SUDO rm -rf "$work/apt" "$work/debs"
echo "wine32 $wine_version" | $SUDO tee "$work/installed" >/dev/null
$SUDO rm -rf "$dir"
$SUDO mv "$work" "$dir"
echo "install-wine32: done: $dir ($(du -sh "$dir" | cut -f1)), $(qemu-i386 --version | head -1)"
