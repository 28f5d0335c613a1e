#!/usr/bin/env bash
# Writes the manual page saddlebag(1) from the help texts the program prints,
# so that the page never says anything the program does not: help2man makes
# the page from `saddlebag --help`, and a COMMANDS section is added from
# `saddlebag COMMAND --help` for every command that help lists.
# Usage: packaging/make-manpage.sh SADDLEBAG VERSION OUT
set -euo pipefail
[ $# -eq 3 ] || { echo "usage: make-manpage.sh SADDLEBAG VERSION OUT" >&2; exit 2; }
tool=$1
version=$2
out=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The commands: the lines under "Subcommands:" up to the next empty line.
mapfile -t commands < <("$tool" --help | awk '/^Subcommands:/ {on = 1; next} on && /^$/ {exit}
                                             on {print $1}')
[ ${#commands[@]} -gt 0 ] || { echo "make-manpage.sh: $tool --help lists no commands" >&2; exit 1; }

# One subsection per command: its usage line, its description, then each
# positional argument and option (the help option, the same everywhere, left
# out) as a tagged paragraph. Options are bold, value types italic.
command_section() {
  "$tool" "$1" --help | awk '
    function roff(s) { gsub(/\\/, "\\e", s); gsub(/-/, "\\-", s); return s }
    function item(s,   words, n, i, names, k, j, r) {
      n = split(s, words, " ")
      k = split(words[1], names, ",")
      r = ""
      for (j = 1; j <= k; ++j) r = r (j > 1 ? ", " : "") "\\fB" roff(names[j]) "\\fR"
      for (i = 2; i <= n; ++i) r = r " \\fI" roff(words[i]) "\\fR"
      return r
    }
    NR == 1 { description = $0; next }
    /^Usage: / { sub(/^Usage: /, ""); print ".SS \"" roff($0) "\""; print roff(description); next }
    /^  [^ ]/ {
      line = substr($0, 3)
      if (!match(line, /   */)) next
      name = substr(line, 1, RSTART - 1)
      if (name ~ /^-h,--help$/) next
      print ".TP"; print item(name); print roff(substr(line, RSTART + RLENGTH))
    }'
}

{
  echo "[COMMANDS]"
  for command in "${commands[@]}"; do command_section "$command"; done
  cat <<'ROFF'
[SEE ALSO]
The project file reference, \fIproject\-file.md\fR, and the example project in
\fIexamples/hello\fR, both in the documentation folder of the installed package
(\fI/usr/share/doc/saddlebag\fR for the Debian package).
ROFF
} >"$work/sections.h2m"

help2man --no-info --section=1 --version-string="$version" \
  --name="build, inspect and verify self-contained Windows installers" \
  --include="$work/sections.h2m" --output="$work/saddlebag.1" "$tool"
mv "$work/saddlebag.1" "$out"
