#!/usr/bin/env bash
# Installs what is missing, builds the test configuration and runs the whole
# test suite: unit tests (under a virtual X server, so widget and OpenGL tests
# find a display), a German-locale pass of the settings tests, and a short
# fuzzing run of every reader of outside input (scripts/fuzz.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
# Each phase's seconds, printed together before the last line.
phases=()
phase_start=$SECONDS
end_phase() {
  phases+=("$1 $((SECONDS - phase_start)) s")
  phase_start=$SECONDS
}

scripts/install-deps.sh
end_phase install

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
XVFB=(xvfb-run -a -s "-screen 0 1280x1024x24 -dpi 96")

# The idle program test sleeps through most of its quarter of an hour: it
# starts as soon as the programs it drives are built and runs in a CTest run
# of its own, beside the rest of the build, the other tests, the locale pass
# and the fuzzing; its result counts as theirs does. A run that stops early
# takes it along.
scripts/build.sh test lumoapp lumoapp_resources pondrel Lumo CloseWindowHelper \
  lumo_shipped_samples lumo_speaker_test_sound
end_phase "build (the program, for the idle test)"
rm -rf build/test/test-results
mkdir -p build/test/test-results
idle_test='^lumoapp\.idleJack$'
# A group of its own, so that a stop ends the program and servers under it.
setsid -w ctest --test-dir build/test -V -R "$idle_test" >build/test/ctest-idle.log 2>&1 &
idle_pid=$!
trap 'kill -- -"$idle_pid" 2>/dev/null || true' EXIT

# One compile serves the unit tests and the fuzz targets.
scripts/build.sh test
end_phase "build (tests and fuzz targets)"

echo "== unit tests =="
status=0
"${XVFB[@]}" ctest --test-dir build/test --output-on-failure -j "$(nproc)" --timeout 300 -E "$idle_test" \
  | tee build/test/ctest.log || status=$?
end_phase "CTest (all but the idle test)"
# What failed is told once the idle test is done too.
failed() {
  [ "$status" != 0 ] || [ "$idle_status" != 0 ] || return 0
  # The failures once more at the very end, where a reader of a long log
  # looks first: each failed assertion, sanitizer report or crash with a few
  # lines of its context, and CTest's list of the entries that failed.
  echo "== what failed =="
  grep -h -a -E -A 12 'Failure$|ERROR: (Address|Leak|Thread)Sanitizer|runtime error:|Segmentation fault|terminate called|Aborted|\*\*\*Timeout' \
    build/test/ctest.log build/test/ctest-idle.log | head -n 400 || true
  grep -h -a -E '^\[  FAILED  \] [A-Za-z]|\*\*\*(Failed|Timeout|Exception)|^[[:space:]]+[0-9]+ - ' \
    build/test/ctest.log build/test/ctest-idle.log | head -n 100 || true
  echo "CTest failed: exit value $status of the main run, $idle_status of the idle test"
  exit 1
}
idle_status=0
if [ "$status" != 0 ]; then
  wait "$idle_pid" || idle_status=$?
  echo "== the idle program test (run beside the others) =="
  cat build/test/ctest-idle.log
  failed
fi

echo "== settings and text tests under a comma locale (de_DE.UTF-8) =="
LC_ALL=de_DE.UTF-8 "${XVFB[@]}" build/test/tests/Engine/EngineTests \
  --gtest_filter='Xml*:Loadable*:Profile*:Locale*:Format*:Text*' --gtest_brief=1
end_phase "locale pass"

echo "== fuzzing the readers of outside input (${LUMO_FUZZ_SECONDS:-15} s each) =="
scripts/fuzz.sh
end_phase fuzzing

wait "$idle_pid" || idle_status=$?
trap - EXIT
echo "== the idle program test (run beside the others) =="
cat build/test/ctest-idle.log
end_phase "the idle test's remaining time"
failed

# The unit tests' count once more as the last line, now that every step passed.
# Each shard of a test program wrote its results; a shard that crashed wrote
# none, and then ctest has already failed the run above.
read -r total failed < <(cat build/test/test-results/*.xml \
  | sed -nE 's/^<testsuites tests="([0-9]+)" failures="([0-9]+)" disabled="([0-9]+)".*/\1 \2/p' \
  | awk '{t += $1; f += $2} END {print t + 0, f + 0}')
skipped=$(cat build/test/test-results/*.xml | grep -c "<skipped" || true)
echo "== seconds by phase =="
for line in "${phases[@]}"; do echo "  $line"; done
echo "  total $SECONDS s"
# Where CTest's time went: its ten longest entries, the idle test's included.
echo "== the ten longest CTest entries (seconds) =="
cat build/test/ctest.log build/test/ctest-idle.log \
  | sed -nE 's/^.*Test +#[0-9]+: ([^ ]+) \.+ +Passed +([0-9.]+) sec.*$/\2 \1/p' \
  | sort -rn | head -n 10 | awk '{ printf "  %8.1f  %s\n", $1, $2 }'
echo "unit tests: $((total - failed - skipped)) passed, $failed failed, $skipped skipped"
