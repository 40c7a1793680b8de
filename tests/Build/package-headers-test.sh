#!/usr/bin/env bash
# Which package headers a library's own sources reach: each case compiles a
# one-line file with the library's include folders, as the build does.
#   package-headers-test.sh COMPILER CASE...
# A CASE is "library|header|reach|folder;folder;..." where reach is "yes" or
# "no".
set -uo pipefail
compiler="$1"; shift
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
for case in "$@"; do
  IFS='|' read -r library header reach folders <<<"$case"
  args=()
  IFS=';' read -r -a dirs <<<"$folders"
  for d in "${dirs[@]}"; do [ -n "$d" ] && args+=("-I$d"); done
  printf '#include <%s>\n' "$header" > "$work/probe.cpp"
  out="$("$compiler" -fsyntax-only "${args[@]}" "$work/probe.cpp" 2>&1)"; status=$?
  if [ "$reach" = yes ] && [ $status -eq 0 ]; then
    echo "ok   $library reaches <$header>"
  elif [ "$reach" = no ] && [ $status -ne 0 ] && grep -q "is not a package of $library" <<<"$out"; then
    echo "ok   $library does not reach <$header>"
  else
    echo "FAIL $library and <$header>: expected reach $reach, compiler said (status $status):"
    echo "$out" | head -n 5
    failures=$((failures + 1))
  fi
done
[ "$failures" -eq 0 ] || { echo "$failures case(s) failed"; exit 1; }
