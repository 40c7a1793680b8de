#!/usr/bin/env bash
# The spectrogram end to end: a 3 s, 440 Hz tone made with sox, opened by
# spectro_demo in a real session and measured on screen.
#
#   run_spectro_demo.sh <spectro_demo> <output folder>
#
# Without sox the test is skipped (exit 77), except under CI=true, where it
# fails. The shot goes to <output folder>/a440.png.
set -euo pipefail
demo="$1"
out="$2"
if ! command -v sox >/dev/null 2>&1; then
  if [ "${CI:-}" = true ]; then
    echo "run_spectro_demo: sox is missing" >&2
    exit 1
  fi
  echo "run_spectro_demo: no sox, skipped"
  exit 77
fi
mkdir -p "$out"
# Mesa's driver caches are reported as leaks once the driver is unloaded at
# exit; the demo measures, the unit tests check for leaks. (The test run's
# ASAN_OPTIONS would override the demo's own default.)
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
sox -n -r 48000 -b 16 "$out/tone.wav" synth 3 sine 440
exec "$demo" --wav "$out/tone.wav" --shot "$out/a440.png"
