#!/usr/bin/env bash
# Makes the release packages from what scripts/build.sh installed into out/:
#   dist/saddlebag_<version>_amd64.deb            Debian package
#   dist/saddlebag-<version>-linux-x86_64.tar.gz  the static Linux binary
#   dist/saddlebag-<version>-windows-x86_64.zip   saddlebag.exe
# Each carries the manual page (not the zip), the project-file reference and
# the example project with its two programs built for win32 and win64. The
# version is the one saddlebag --version prints (the CMake project version).
# Files carry the time of the last commit (SOURCE_DATE_EPOCH when set), so the
# same tree gives the same packages.
# Usage: scripts/package.sh
set -euo pipefail
cd "$(dirname "$0")/.."

tool=out/host/bin/saddlebag
windows_tool=out/win64/bin/saddlebag.exe
die() {
  echo "package.sh: $*" >&2
  exit 1
}
for f in "$tool" "$windows_tool" out/win32/examples/hello/hello.exe \
  out/win64/examples/hello/hello.exe; do
  [ -f "$f" ] || die "$f is missing: run scripts/build.sh (win32 win64 native) first"
done
# The binary is copied to other machines: nothing but the kernel may be needed.
file -b "$tool" | grep -q 'statically linked' ||
  die "$tool is linked dynamically (no static libdivsufsort? see scripts/install-static-divsufsort.sh)"

version=$("$tool" --version | awk 'NR == 1 {print $2}')
[ -n "$version" ] || die "$tool --version printed no version"
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git log -1 --format=%ct 2>/dev/null || date +%s)
fi
export SOURCE_DATE_EPOCH
export TZ=UTC LC_ALL=C

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p dist

# --- the pieces every package shares ------------------------------------------
bash packaging/make-manpage.sh "$tool" "$version" "$work/saddlebag.1"
strip --remove-section=.comment --remove-section=.note -o "$work/saddlebag" "$tool"

# docs/project-file.md and the example project. The example's programs, found
# in out/<platform>/ in a checkout, come along in programs/<platform>/, and
# its project file is pointed there.
stage_docs() {
  local dest=$1 example=$1/examples/hello platform
  mkdir -p "$example"
  cp docs/project-file.md "$dest/"
  (cd examples/hello && cp -r saddlebag.toml license.rtf logo.bmp files docs runtime src "$example/")
  for platform in win32 win64; do
    mkdir -p "$example/programs/$platform"
    cp out/$platform/examples/hello/hello.exe "$example/programs/$platform/"
  done
  {
    cat <<'TOML'
# Hello Saddlebag: the example product, as shipped with saddlebag. Build its
# installer from this folder into one of your own:
#
#   saddlebag build saddlebag.toml -o ~/hello-setup.exe
#
# Its program lies in programs/win32 and programs/win64 (built from src/);
# the source paths below pick the one matching --arch through ${Platform}.
# Every setting is described in project-file.md, two folders up.
TOML
    # The repository's header comment gives way to the one above.
    sed -e '1,/^$/{/^#/d}' -e "s|'\.\./\.\./out/\${Platform}/examples/hello/|'programs/\${Platform}/|" \
      examples/hello/saddlebag.toml
  } >"$example/saddlebag.toml"
  ! grep -q 'out/' "$example/saddlebag.toml" || die "the example still points into out/"
}

# Files 0644, folders and programs 0755, every time the commit's.
normalise() {
  find "$1" -type d -exec chmod 0755 {} +
  find "$1" -type f -exec chmod 0644 {} +
  local program
  for program in "${@:2}"; do chmod 0755 "$program"; done
  find "$1" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
}

# Written beside the target and renamed, so that no partial package is left.
publish() {
  mv "$1" "dist/$2"
  echo "package.sh: dist/$2"
}

# --- the Debian package -------------------------------------------------------
deb=$work/deb
mkdir -p "$deb/DEBIAN" "$deb/usr/bin" "$deb/usr/share/man/man1" \
  "$deb/usr/share/bash-completion/completions" "$deb/usr/share/doc/saddlebag"
cp "$work/saddlebag" "$deb/usr/bin/saddlebag"
gzip -9n <"$work/saddlebag.1" >"$deb/usr/share/man/man1/saddlebag.1.gz"
cp packaging/saddlebag.bash-completion "$deb/usr/share/bash-completion/completions/saddlebag"
stage_docs "$deb/usr/share/doc/saddlebag"
cp packaging/copyright "$deb/usr/share/doc/saddlebag/copyright"
maintainer=${SADDLEBAG_MAINTAINER:-"Saddlebag Authors <saddlebag@users.noreply.github.com>"}
gzip -9n >"$deb/usr/share/doc/saddlebag/changelog.gz" <<EOF
saddlebag ($version) unstable; urgency=medium

  * Release $version.

 -- $maintainer  $(date -R -d "@$SOURCE_DATE_EPOCH")
EOF
mkdir -p "$deb/usr/share/lintian/overrides"
cp packaging/lintian-overrides "$deb/usr/share/lintian/overrides/saddlebag"
# The libraries inside the static binary, by their Debian source packages.
built_using=$(dpkg-query -W -f='${source:Package} (= ${source:Version})\n' libc6-dev \
  libstdc++-"$(gcc -dumpversion | cut -d. -f1)"-dev libdivsufsort-dev | sort -u | paste -sd, - |
  sed 's/,/, /g')
cat >"$deb/DEBIAN/control" <<EOF
Package: saddlebag
Version: $version
Architecture: amd64
Maintainer: $maintainer
Installed-Size: $(du -sk --exclude=DEBIAN "$deb" | cut -f1)
Built-Using: $built_using
Section: devel
Priority: optional
Description: build, inspect and verify self-contained Windows installers
 saddlebag builds a Windows installer (setup.exe) from a project file: a small
 32-bit program that carries the product it installs behind its own image and
 installs it through one dialog or silently. It also lists, extracts, verifies
 and describes such installers. The program is linked statically and carries
 both its i686 and its x86_64 setup.exe.
EOF
normalise "$deb" "$deb/usr/bin/saddlebag"
(cd "$deb" && find usr -type f | sort | xargs md5sum >DEBIAN/md5sums)
chmod 0644 "$deb/DEBIAN/md5sums"
touch -d "@$SOURCE_DATE_EPOCH" "$deb/DEBIAN/md5sums"
deb_name=saddlebag_${version}_amd64.deb
dpkg-deb --root-owner-group -Zxz --build "$deb" "$work/$deb_name" >/dev/null
publish "$work/$deb_name" "$deb_name"

# --- the portable Linux binary ------------------------------------------------
tar_dir=saddlebag-$version-linux-x86_64
tree=$work/tar/$tar_dir
mkdir -p "$tree/bin" "$tree/share/man/man1" "$tree/share/bash-completion/completions"
cp "$work/saddlebag" "$tree/bin/saddlebag"
cp "$work/saddlebag.1" "$tree/share/man/man1/saddlebag.1"
cp packaging/saddlebag.bash-completion "$tree/share/bash-completion/completions/saddlebag"
stage_docs "$tree/share/doc/saddlebag"
cp packaging/copyright "$tree/share/doc/saddlebag/copyright"
normalise "$tree" "$tree/bin/saddlebag"
tar -C "$work/tar" --sort=name --owner=0 --group=0 --numeric-owner -cf - "$tar_dir" |
  gzip -9n >"$work/$tar_dir.tar.gz"
publish "$work/$tar_dir.tar.gz" "$tar_dir.tar.gz"

# --- saddlebag.exe --------------------------------------------------------------
zip_dir=saddlebag-$version-windows-x86_64
tree=$work/zip/$zip_dir
mkdir -p "$tree"
cp "$windows_tool" "$tree/saddlebag.exe"
stage_docs "$tree"
normalise "$tree"
(cd "$work/zip" && find "$zip_dir" | sort | zip -X -9 -q "$work/$zip_dir.zip" -@)
publish "$work/$zip_dir.zip" "$zip_dir.zip"
