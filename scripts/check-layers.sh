#!/usr/bin/env bash
# Checks that includes run one way through each library's layer table.
#
#   scripts/check-layers.sh [--root DIR] [--dot]
#
# Every src/<lib>/LAYERS lists that library's folders bottom first; folders
# on one line may include each other, a folder may include any folder on an
# earlier line, never one on a later line. For each include of the form
# "Folder/File.h" that names a folder of the including file's own table and
# runs upward, the check prints
#
#   src/Engine/Audio/FileManager.cpp:12: Audio -> Sessions
#
# It also prints a source folder missing from its table, and a folder name
# that two tables share (every library's include root is on the path, so
# the second folder would resolve to whichever root comes first).
#
# The user-interface libraries (src/Views, src/Tonalis) reach the engine
# through AppEngine, FileSession and the model, listener and value headers;
# an include there of the engine's internals (any *Implementation.h,
# Engine/AppEngineState.h, Sessions/SessionEngineServices.h) is printed as
#
#   src/Views/Frame/View.cpp:3: Frame -> Engine/AppEngineImplementation.h (engine internals)
#
# Exit status: 0 when nothing was printed, 1 otherwise, 2 on a usage error.
# --dot prints the folder graph of every table as Graphviz text instead and
# exits 0.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
dot=0
while [ $# -gt 0 ]; do
  case "$1" in
    --root) root="$(cd "$2" && pwd)"; shift 2 ;;
    --dot) dot=1; shift ;;
    *) echo "usage: $0 [--root DIR] [--dot]" >&2; exit 2 ;;
  esac
done
cd "$root"

shopt -s nullglob
tables=(src/*/LAYERS)
if [ ${#tables[@]} -eq 0 ]; then
  echo "check-layers: no src/*/LAYERS below $root" >&2
  exit 2
fi

# One stream for awk: the tables first ("L <lib> <rank> <folder>"), then
# every include line of every source file ("I <path>:<line>:<text>").
{
  for t in "${tables[@]}"; do
    lib="$(basename "$(dirname "$t")")"
    awk -v lib="$lib" '
      { sub(/#.*/, "") }
      NF { rank++; for (i = 1; i <= NF; i++) print "L", lib, rank, $i }
    ' "$t"
  done
  for t in "${tables[@]}"; do
    dir="$(dirname "$t")"
    # Folders below the library root only: files at its root belong to no layer.
    find "$dir" -mindepth 2 -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' -o -name '*.cc' \) \
      -print0 | sort -z | xargs -0 -r grep -nHE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' \
      | sed 's/^/I /' || true
    # A source folder of the library that has no include at all still needs a row.
    find "$dir" -mindepth 2 -type f \( -name '*.h' -o -name '*.cpp' \) -printf 'F %p\n'
  done
} | awk -v dot="$dot" '
  $1 == "L" {
    lib = $2; folder = $4
    if (folder in owner && owner[folder] != lib) {
      problems[++np] = "src/" lib "/LAYERS: folder " folder " is also in src/" owner[folder] "/LAYERS"
    }
    owner[folder] = lib; rank[lib SUBSEP folder] = $3
    next
  }
  $1 == "F" {
    split($2, p, "/"); lib = p[2]; from = p[3]
    if (!((lib SUBSEP from) in rank) && !((lib SUBSEP from) in missing)) {
      missing[lib SUBSEP from] = 1
      problems[++np] = "src/" lib "/" from ": folder not in src/" lib "/LAYERS"
    }
    next
  }
  $1 == "I" {
    line = substr($0, 3)
    # path:line:text
    c1 = index(line, ":"); path = substr(line, 1, c1 - 1); rest = substr(line, c1 + 1)
    c2 = index(rest, ":"); lineno = substr(rest, 1, c2 - 1); text = substr(rest, c2 + 1)
    split(path, p, "/"); lib = p[2]; from = p[3]
    if (!match(text, /"[^"]+"/)) next
    target = substr(text, RSTART + 1, RLENGTH - 2)
    n = split(target, q, "/")
    if (lib == "Views" || lib == "Tonalis") {
      base = q[n]
      if (base ~ /Implementation\.h$/ || target == "Engine/AppEngineState.h" ||
          target == "Sessions/SessionEngineServices.h") {
        problems[++np] = path ":" lineno ": " from " -> " target " (engine internals)"
      }
    }
    if (n < 2) next
    to = q[1]
    if (!((lib SUBSEP to) in rank) || !((lib SUBSEP from) in rank)) next
    if (to != from) edge[lib SUBSEP from SUBSEP to] = 1
    if (rank[lib SUBSEP to] + 0 > rank[lib SUBSEP from] + 0) {
      problems[++np] = path ":" lineno ": " from " -> " to
    }
    next
  }
  END {
    if (dot) {
      print "digraph layers {"
      print "  rankdir=BT;"
      for (k in edge) {
        split(k, e, SUBSEP)
        up = (rank[e[1] SUBSEP e[3]] + 0 > rank[e[1] SUBSEP e[2]] + 0)
        printf "  \"%s/%s\" -> \"%s/%s\"%s;\n", e[1], e[2], e[1], e[3], up ? " [color=red]" : ""
      }
      print "}"
      exit 0
    }
    for (i = 1; i <= np; i++) print problems[i]
    exit np > 0 ? 1 : 0
  }
'
