#!/usr/bin/env bash
# The "/install" run: lumoapp copies its sample files and ends at once with
# 231158 (246 as a process exit value, 231158 mod 256), writing only the
# start of its log: no engine of the program's, no settings, no window.
#
#   install-test.sh LUMOAPP CLOSE_HELPER RESULTS TEST_MAIN STARTUP_CALL_HELPER
#
# STARTUP_CALL_HELPER calls the start-up function in-process and prints its
# full return value.
LUMOAPP="$1" CLOSE_HELPER="$2" RESULTS="$3" TEST_MAIN="$4"
STARTUP_CALL_HELPER="$5"
source "$(dirname "$0")/lumoapp-test-lib.sh"

lumo_require_tools iconv
lumo_sanitizer_environment
# No display at all: a run that tried to show a window would fail here.
export QT_QPA_PLATFORM=offscreen
unset DISPLAY WAYLAND_DISPLAY

program="$(readlink -f "$LUMOAPP")"

# Each way in: the program itself, and the start-up function called by a
# test program. Fields: how | command | the exit value expected | what it
# prints.
cases=(
  "program|$program|246|"
  "start-up function|$(readlink -f "$STARTUP_CALL_HELPER")|0|231158"
)
for row in "${cases[@]}"; do
  IFS='|' read -r how command want_status want_output <<<"$row"
  lumo_new_home
  LUMO_RUN=$((LUMO_RUN + 1))
  LUMO_OUT="$LUMO_WORK/run$LUMO_RUN.out" LUMO_ERR="$LUMO_WORK/run$LUMO_RUN.err"
  timeout 60 "$command" /install >"$LUMO_OUT" 2>"$LUMO_ERR"
  LUMO_STATUS=$?
  [ "$LUMO_STATUS" = "$want_status" ] || { lumo_show_output; lumo_fail "$how: exit $LUMO_STATUS, not $want_status"; }
  if [ -n "$want_output" ]; then
    output="$(tr -d '\r' <"$LUMO_OUT" | tail -n 1)"
    [ "$output" = "$want_output" ] || lumo_fail "$how: printed \"$output\", not $want_output"
  fi
  if grep -qE 'ERROR: (AddressSanitizer|LeakSanitizer)|runtime error:' "$LUMO_ERR"; then
    lumo_show_output
    lumo_fail "$how: sanitizer report"
  fi

  # The whole log: the start lines, the arguments, the install exit line.
  expected="$LUMO_WORK/expected$LUMO_RUN.log"
  printf '(Message) %s\n' \
    "Program started" \
    "running Larkspire Video Pro 5.2.0.4202" \
    "Current dir: $(dirname "$command")" \
    "### Command Line Arguments: ###" \
    "argc: 2" \
    "0: $command" \
    "1: /install" \
    "exit 5 231158" >"$expected"
  # The square-wave sample goes through a document of a temporary engine
  # of its own; its lines are the sample's, not the program's start.
  lumo_log_lines | sed '/^$/d' | grep -v -e '^(Message) AppEngine' -e '^(Message) Created temp folder ' \
    -e '^(Message) Executing command: ' -e '^(Message) Saved file .*/06_squareWaves\.flac ' \
    -e '^(Message) Closing file 06_squareWaves\.flac$' -e '^(Message) (the message above was repeated ' \
    >"$LUMO_WORK/actual$LUMO_RUN.log"
  if ! diff -u "$expected" "$LUMO_WORK/actual$LUMO_RUN.log" >&2; then
    lumo_fail "$how: the log is not the install run's (expected - actual +)"
  fi
  # The log's first bytes are a UTF-16 little-endian byte-order mark.
  bom="$(head -c 2 "$(lumo_log_path)" | od -An -tx1 | tr -d ' ')"
  [ "$bom" = fffe ] || lumo_fail "$how: the log begins with $bom, not the byte-order mark"

  [ ! -e "$(lumo_settings_path)" ] || lumo_fail "$how: the install run wrote UserSettings.tn"
  [ ! -e "$(lumo_conf_path)" ] || lumo_fail "$how: the install run wrote the settings store"
  lumo_note "$how: exit $LUMO_STATUS, log as expected"
done
echo "PASS: /install ends with 231158 and writes only its log"
