#!/usr/bin/env bash
# Runs the libFuzzer targets of the test build (scripts/build.sh test or
# scripts/build.sh fuzz builds them) for LUMO_FUZZ_SECONDS each (default 15): every target, or the ones
# named on the command line. Each starts from its corpus in
# build/test/corpus/<Target>, which the seed maker fills with files of the
# program's own writers and the runs add to. A target that crashes, breaks
# one of its checks or draws a sanitizer report fails the run: its log tail
# is shown and the input is kept in build/test/artifacts/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${LUMO_FUZZ_SECONDS:-15}"
build=build/${LUMO_BUILD_DIR_NAME:-test}

# Target, longest input in bytes (raised to the largest seed when a seed is
# longer).
table=(
  "XmlParserFuzz 4096"
  "SoundFileOpenFuzz 8192"
  "WaveCommentFuzz 8192"
  "MarkerXmlFuzz 4096"
  "ClipboardPasteFuzz 8192"
  "ProfileFuzz 32768"
  "MarkerDatabaseFuzz 131072"
  "FFmpegImportFuzz 8192"
  "PeakFileFuzz 8192"
)
if [ $# -gt 0 ]; then
  selected=()
  for name in "$@"; do
    found=""
    for row in "${table[@]}"; do
      [ "${row%% *}" = "$name" ] && found="$row"
    done
    [ -n "$found" ] || { echo "fuzz.sh: no target $name" >&2; exit 2; }
    selected+=("$found")
  done
  table=("${selected[@]}")
fi

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
# The readers' temp files go to a memory file system where there is one:
# SQLite's syncs would otherwise cost the database target most of its time.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then
  export TMPDIR=/dev/shm
fi
# No network for the readers, where a namespace of its own can be had: a
# fuzzed playlist or database must never make a run send traffic.
nonet=()
if unshare -n true 2>/dev/null; then
  nonet=(unshare -n)
fi

mkdir -p "$build/corpus/XmlParserFuzz" "$build/artifacts"
cp -n fuzz/corpus/* "$build/corpus/XmlParserFuzz/" 2>/dev/null || true
# The seed maker checks no leaks (Qt's platform plugin keeps its screens).
if ! ASAN_OPTIONS="$ASAN_OPTIONS:detect_leaks=0" "$build/fuzz/MakeSeeds" "$build/corpus" >"$build/make-seeds.log" 2>&1; then
  cat "$build/make-seeds.log"
  echo "fuzz: the seeds could not be made"
  exit 1
fi
tail -n 1 "$build/make-seeds.log"

# One target's run; its exit status goes to its .status file.
fuzz_one() {
  local target="$1" length="$2" corpus="$build/corpus/$1" log="$build/fuzz-$1.log" largest status=0
  mkdir -p "$corpus"
  largest=$(find "$corpus" -type f -printf '%s\n' | sort -n | tail -n 1)
  [ "${largest:-0}" -gt "$length" ] && length="$largest"
  # -timeout: one input may take this long; -close_fd_mask=1: FFmpeg's
  # debug log goes to the standard output.
  "${nonet[@]}" "$build/fuzz/$target" -max_total_time="$seconds" -max_len="$length" -timeout=10 \
    -rss_limit_mb=3072 -print_final_stats=1 -close_fd_mask=1 -artifact_prefix="$build/artifacts/$target-" \
    "$corpus" 2>"$log" || status=$?
  echo "$status" >"$build/fuzz-$target.status"
}

# As many targets at once as there are cores (each runs on one), so that a
# run takes about the same time on two cores as the time limit allows per
# target over the core count; the reports follow in the table's order.
jobs="${LUMO_FUZZ_JOBS:-$(nproc)}"
for row in "${table[@]}"; do
  read -r target length <<<"$row"
  rm -f "$build/fuzz-$target.status"
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do
    wait -n || true
  done
  fuzz_one "$target" "$length" &
done
wait || true

failed=()
for row in "${table[@]}"; do
  read -r target length <<<"$row"
  log="$build/fuzz-$target.log"
  status=$(cat "$build/fuzz-$target.status" 2>/dev/null || echo missing)
  if [ "$status" = 0 ]; then
    done_line=$(grep -E '^#[0-9]+[[:space:]]+DONE' "$log" | tail -n 1)
    executions=$(sed -nE 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    rate=$(sed -nE 's/^stat::average_exec_per_sec: *//p' "$log" | tail -n 1)
    echo "$target: $executions executions ($rate/s); $done_line"
  else
    tail -n 60 "$log"
    echo "fuzzing found a fault in $target (exit $status; log: $log, input: $build/artifacts/$target-*)"
    failed+=("$target")
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: faults in ${failed[*]}"
  exit 1
fi
echo "fuzz: ${#table[@]} targets, no crash, no broken check and no sanitizer report"
