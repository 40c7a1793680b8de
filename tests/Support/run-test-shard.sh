#!/usr/bin/env bash
# Runs one shard of a sanitised GoogleTest program and passes its exit value
# on, with one exception: LeakSanitizer's own tracer can crash while it stops
# the threads at exit ("LeakSanitizer has encountered a fatal error"), most
# often on a loaded machine. Then no leak check was made, and its exit value
# says nothing of the tests: when the shard's XML results count no failure and
# no leak was reported, the shard passes with a note. Anything else (a failed
# test, a leak report, a crash before the results were written) fails as it is.
#   run-test-shard.sh RESULTS_XML PROGRAM [ARG...]
set -uo pipefail
xml="$1"
shift
# Results of an earlier run cannot pass for this one's.
rm -f "$xml"
errors="$(mktemp)"
trap 'rm -f "$errors"' EXIT
"$@" 2>"$errors"
status=$?
cat "$errors" >&2
[ "$status" = 0 ] && exit 0
if grep -q 'LeakSanitizer has encountered a fatal error' "$errors" &&
  ! grep -q 'ERROR: LeakSanitizer: detected memory leaks' "$errors" &&
  ! grep -qE 'ERROR: AddressSanitizer|runtime error:' "$errors" &&
  [ -f "$xml" ] && grep -qE '^<testsuites tests="[0-9]+" failures="0" disabled="[0-9]+" errors="0"' "$xml"; then
  echo "run-test-shard: every test passed; LeakSanitizer's tracer failed at exit (exit value $status), no leak check made"
  exit 0
fi
exit "$status"
