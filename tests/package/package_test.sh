#!/usr/bin/env bash
# Checks the release packages that scripts/package.sh wrote into dist/, as a
# user would meet them:
#   the .deb    installed with dpkg into a fresh root of its own (the machine's
#               package database is left alone), its manual page found by man,
#               the installed example project built with the installed
#               saddlebag for both architectures and verified, then removed;
#   the tarball unpacked into a temporary folder, its binary statically linked,
#               run with an empty environment on the example it carries;
#   the zip     saddlebag.exe (PE32+) with the same documents.
# The example built from a package must give the same bytes as the one in the
# repository built by out/host/bin/saddlebag: the package carries the same
# programs and files, only from another place.
# Usage: tests/package/package_test.sh   (from anywhere; exits non-zero on a failure)
set -euo pipefail
cd "$(dirname "$0")/../.."

failures=0
check() {
  local what=$1
  shift
  if "$@"; then
    echo "  ok: $what"
  else
    echo "  FAILED: $what" >&2
    failures=$((failures + 1))
  fi
}
quiet() { "$@" >/dev/null; }

version=$(sed -n 's/^project(Saddlebag VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
deb=dist/saddlebag_${version}_amd64.deb
tarball=dist/saddlebag-$version-linux-x86_64.tar.gz
zip=dist/saddlebag-$version-windows-x86_64.zip
for f in "$deb" "$tarball" "$zip"; do
  [ -f "$f" ] || { echo "package_test: $f is missing (version $version): run scripts/package.sh" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The repository's example with the repository's tool, for both architectures.
for arch in x86 x64; do
  out/host/bin/saddlebag build examples/hello/saddlebag.toml --arch $arch -q \
    -o "$work/reference-$arch.exe"
done

# Builds the example in $2 with saddlebag $1 for both architectures, from a
# folder of its own, and compares with the reference.
check_example() {
  local tool=$1 example=$2 label=$3 arch
  for arch in x86 x64; do
    check "$label: saddlebag build of the example, --arch $arch" \
      env -C "$work" "$tool" build "$example/saddlebag.toml" --arch $arch -q -o "$work/$label-$arch.exe"
    check "$label: saddlebag verify of that installer" \
      quiet "$tool" verify "$work/$label-$arch.exe"
    check "$label: the same bytes as the repository's example, --arch $arch" \
      cmp -s "$work/reference-$arch.exe" "$work/$label-$arch.exe"
  done
}

echo "== the Debian package"
root=$work/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status" "$root/var/lib/dpkg/available"
# Explicit includes: images that leave out documentation (path-exclude in
# dpkg.cfg.d) must not hide a missing page or example here.
dpkg_root=(dpkg --root="$root" --force-not-root --force-script-chrootless
  --path-include='/usr/share/doc/saddlebag/*' --path-include='/usr/share/man/man1/saddlebag.1.gz')
check "dpkg -i" quiet "${dpkg_root[@]}" -i "$deb"
check "Version is the CMake project version" \
  test "$(dpkg-deb -f "$deb" Version)" = "$version"
check "Depends on nothing (the binary is static)" test -z "$(dpkg-deb -f "$deb" Depends)"
installed=$root/usr/bin/saddlebag
check "saddlebag --version names the version" \
  grep -q "^saddlebag $version\\b" <("$installed" --version)
check "man -w finds saddlebag(1)" \
  test "$(man -M "$root/usr/share/man" -w saddlebag)" = "$root/usr/share/man/man1/saddlebag.1.gz"
page=$(MANWIDTH=100 man -M "$root/usr/share/man" -P cat saddlebag 2>/dev/null || true)
for text in "saddlebag build [OPTIONS] PROJECT" "the installer to write (default: setup.exe)" \
  "--arch TEXT:{x86,x64}" "saddlebag verify [OPTIONS] INSTALLER"; do
  check "the page shows \"$text\"" grep -qF -- "$text" <<<"$page"
done
check_example "$installed" "$root/usr/share/doc/saddlebag/examples/hello" deb
check "project-file.md installed" test -s "$root/usr/share/doc/saddlebag/project-file.md"
# Completion, read from the installed program's help.
completion=$(bash -c 'source "$1"; COMP_WORDS=("$2" build --arch ""); COMP_CWORD=3
  _saddlebag; echo "${COMPREPLY[*]}"
  COMP_WORDS=("$2" ver); COMP_CWORD=1; _saddlebag; echo "${COMPREPLY[*]}"' _ \
  "$root/usr/share/bash-completion/completions/saddlebag" "$installed")
check "bash completion: --arch values and commands" test "$completion" = $'x86 x64\nverify'
check "dpkg -r" quiet "${dpkg_root[@]}" -r saddlebag
check "removed: no program, page or example left" \
  test ! -e "$installed" -a ! -e "$root/usr/share/man/man1/saddlebag.1.gz" \
  -a ! -e "$root/usr/share/doc/saddlebag/examples/hello/saddlebag.toml"

echo "== the Linux tarball"
mkdir "$work/tar"
tar -C "$work/tar" -xzf "$tarball"
tree=$work/tar/saddlebag-$version-linux-x86_64
binary=$tree/bin/saddlebag
check "file: a statically linked x86-64 executable" \
  grep -q 'ELF 64-bit.*x86-64.*statically linked' <(file -b "$binary")
check "ldd: not a dynamic executable" grep -q 'not a dynamic executable' <(ldd "$binary" 2>&1 || true)
check "runs with an empty environment" grep -q "^saddlebag $version" <(env -i "$binary" --version)
check_example "$binary" "$tree/share/doc/saddlebag/examples/hello" tarball
check "the manual page" test -s "$tree/share/man/man1/saddlebag.1"

echo "== the Windows zip"
mkdir "$work/zip"
unzip -q "$zip" -d "$work/zip"
tree=$work/zip/saddlebag-$version-windows-x86_64
check "saddlebag.exe is an x86-64 Windows program" \
  grep -q 'PE32+ executable.*x86-64' <(file -b "$tree/saddlebag.exe")
check "the same example project as the tarball" \
  diff -r "$tree/examples/hello" "$work/tar/saddlebag-$version-linux-x86_64/share/doc/saddlebag/examples/hello"
check "project-file.md" cmp -s "$tree/project-file.md" docs/project-file.md

if [ $failures -ne 0 ]; then
  echo "package_test: $failures check(s) failed" >&2
  exit 1
fi
echo "package_test: all checks passed"
