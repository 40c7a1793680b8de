#!/usr/bin/env bash
# The layer check on small trees made here: what it reports, with file and
# line, and its exit status.
#   check-layers-test.sh PATH-TO-check-layers.sh
set -uo pipefail
check="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0

expect() {  # name, expected status, expected output, actual status, actual output
  if [ "$4" != "$2" ] || [ "$5" != "$3" ]; then
    printf 'FAIL %s\n  status %s, expected %s\n  output:\n%s\n  expected:\n%s\n' "$1" "$4" "$2" "$5" "$3"
    failures=$((failures + 1))
  else
    printf 'ok   %s\n' "$1"
  fi
}

# A tree whose includes all run down or sideways: nothing to report.
clean="$work/clean"
mkdir -p "$clean/src/Engine/Low" "$clean/src/Engine/Mid" "$clean/src/Engine/Side" "$clean/src/Engine/High" \
         "$clean/src/Views/Frame"
printf '# bottom first\nLow\n\nMid Side\nHigh\n' > "$clean/src/Engine/LAYERS"
printf 'Frame\n' > "$clean/src/Views/LAYERS"
printf '#pragma once\n#include <vector>\n' > "$clean/src/Engine/Low/A.h"
printf '#include "Low/A.h"\n#include "Side/C.h"\n' > "$clean/src/Engine/Mid/B.h"
printf '#include "Mid/B.h"\n#include "Local.h"\n' > "$clean/src/Engine/Side/C.h"
printf '#include "Mid/B.h"\n  #  include "Low/A.h"\n' > "$clean/src/Engine/High/D.cpp"
# The user interface may read the engine's public headers.
printf '#include "Engine/AppEngine.h"\n#include "Sessions/FileSession.h"\n' > "$clean/src/Views/Frame/View.cpp"
out="$(bash "$check" --root "$clean" 2>&1)"; status=$?
expect "a clean tree" 0 "" "$status" "$out"

# One upward include, engine internals from a Views file, and a folder the
# table does not list.
bad="$work/bad"
cp -r "$clean" "$bad"
printf '#pragma once\n#include "High/D.h"\n' > "$bad/src/Engine/Low/A.h"
printf '#include "Engine/AppEngine.h"\n// reads the engine\n#include "Engine/AppEngineImplementation.h"\n#include "Sessions/SessionEngineServices.h"\n' \
  > "$bad/src/Views/Frame/View.cpp"
mkdir -p "$bad/src/Engine/Stray"
printf '\n' > "$bad/src/Engine/Stray/E.h"
out="$(bash "$check" --root "$bad" 2>&1)"; status=$?
expect "an upward include, engine internals and a stray folder" 1 \
"src/Engine/Low/A.h:2: Low -> High
src/Engine/Stray: folder not in src/Engine/LAYERS
src/Views/Frame/View.cpp:3: Frame -> Engine/AppEngineImplementation.h (engine internals)
src/Views/Frame/View.cpp:4: Frame -> Sessions/SessionEngineServices.h (engine internals)" "$status" "$out"

# Two tables naming one folder: an include of it would resolve to whichever
# include root comes first.
twice="$work/twice"
cp -r "$clean" "$twice"
printf 'Frame\nMid\n' > "$twice/src/Views/LAYERS"
out="$(bash "$check" --root "$twice" 2>&1)"; status=$?
expect "a folder in two tables" 1 "src/Views/LAYERS: folder Mid is also in src/Engine/LAYERS" "$status" "$out"

# The graph for a picture: every folder edge, upward ones in red.
out="$(bash "$check" --root "$bad" --dot 2>&1)"; status=$?
edges="$(printf '%s\n' "$out" | grep -- '->' | sort)"
expect "the folder graph" 0 \
'  "Engine/High" -> "Engine/Low";
  "Engine/High" -> "Engine/Mid";
  "Engine/Low" -> "Engine/High" [color=red];
  "Engine/Mid" -> "Engine/Low";
  "Engine/Mid" -> "Engine/Side";
  "Engine/Side" -> "Engine/Mid";' "$status" "$edges"

out="$(bash "$check" --root "$work" 2>&1)"; status=$?
expect "a tree without tables" 2 "check-layers: no src/*/LAYERS below $work" "$status" "$out"

[ "$failures" -eq 0 ] || { echo "$failures case(s) failed"; exit 1; }
