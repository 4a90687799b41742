#!/bin/sh
# A compiler launcher that checks a unit (parsing, templates, diagnostics and its
# dependency file) without generating code, then leaves an empty object so the
# build sees the step done. Used for programs a build only needs to know still compile.
out=
prev=
for arg in "$@"; do
  [ "$prev" = "-o" ] && out=$arg
  prev=$arg
done
"$@" -fsyntax-only || exit
[ -n "$out" ] && : >"$out"
