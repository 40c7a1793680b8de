#!/usr/bin/env bash
# A manual soak run, not a CTest entry: the program records and plays in
# turns for LUMO_SOAK_SECONDS (600) while stress-ng keeps every core busy
# (--cpu $(nproc)), under a JACK server of the run's own (dummy back end,
# 44.1 kHz) with a sound file made here opened by the recent-file list.
# In turns, by the keys a user presses: R starts a take, R after
# LUMO_SOAK_TAKE_SECONDS (15) ends it; Space plays for as long, Space
# stops. A watchdog asks the GUI thread for an answer every second (a
# connection to the shown signal's local server, which only the GUI
# thread's event loop closes). The first take comes before the soak and
# is measured apart: it opens the recording's document, whose views set up
# their GL (with software GL the shaders compile on the GUI thread for
# seconds). At the end it prints the figures: the longest answer, the
# answers over 2 s, the log's lines and growth, the device-change lines,
# standard error's bytes and the takes recorded (a take counts when the
# recording's temporary data grew). It fails when the GUI did not answer
# for over 2 s in the soak, the log flooded (more than a few device-change
# lines, or more lines than the takes and plays account for) or a take
# recorded nothing. Afterwards SIGTERM ends the program; the "Save
# Changes?" box for the recordings is answered No.
#
# Run it from the source folder after scripts/build.sh test, under an X
# server of its own:
#   tests/Support/run-on-own-x-server.sh bash tests/lumoapp/soak-under-load.sh
# (the arguments default to build/test's program and helper:
#   soak-under-load.sh [LUMOAPP CLOSE_HELPER RESULTS TEST_MAIN]).
# Screenshots and, on a freeze, the program's stacks go to RESULTS
# (build/test/test-results).
here="$(cd "$(dirname "$0")" && pwd)"
source_folder="$(cd "$here/../.." && pwd)"
LUMOAPP="${1:-$source_folder/build/test/src/lumoapp/lumoapp}"
CLOSE_HELPER="${2:-$source_folder/build/test/tests/lumoapp/CloseWindowHelper}"
RESULTS="${3:-$source_folder/build/test/test-results}"
TEST_MAIN="${4:-$source_folder/tests/TestMain.cpp}"
source "$here/lumoapp-test-lib.sh"

lumo_require_tools stress-ng jackd jack_wait sox python3 xdotool xprop xwininfo import convert iconv
[ -n "${DISPLAY:-}" ] || lumo_fail "no DISPLAY: run under an X server"
[ -x "$LUMOAPP" ] || lumo_fail "no program at $LUMOAPP"
export QT_QPA_PLATFORM=xcb
soak_seconds="${LUMO_SOAK_SECONDS:-600}"
take_seconds="${LUMO_SOAK_TAKE_SECONDS:-15}"
probe_limit_s=30
longest_allowed_ms=2000
device_changes_allowed=3
# The log lines a take or a play may write (device starts, the analyzers'
# set-up, a new document's lines), and those of the start before the soak.
lines_per_turn=40
lumo_sanitizer_environment
lumo_new_home
lumo_seed_settings_store
lumo_start_with_document soak 60
main="$LUMO_MAIN"
lumo_wait_screen_still 60 soak-not-still.png "the document's open"
lumo_screenshot soak-start.png

log="$(lumo_log_path)"
log_bytes_at_start=$(stat -c %s "$log")
log_lines_at_start=$(lumo_log_lines | wc -l)
changes_at_start=$(lumo_device_change_lines)
# The bytes of the recordings' temporary data ("TnTemp").
temp_bytes() {
  find "$XDG_CACHE_HOME" -path '*TnTemp/*' -type f -printf '%s\n' 2>/dev/null | awk '{s += $1} END {print s + 0}'
}

stress-ng --cpu "$(nproc)" --timeout "$((soak_seconds + 60))s" --quiet >"$LUMO_WORK/stress.log" 2>&1 &
stress_pid=$!
stop_stress() { kill -TERM "$stress_pid" 2>/dev/null; wait "$stress_pid" 2>/dev/null; }
lumo_cleanup_hooks=(stop_stress "${lumo_cleanup_hooks[@]}")

# One key to the main window, then take_seconds (or what is left of the
# soak) with the program looked at every second.
press_and_wait() {
  local key="$1" until=$((SECONDS + take_seconds))
  lumo_keys_to "$main" "$key"
  while [ $SECONDS -lt $until ] && [ $((SECONDS - begin)) -lt "$soak_end" ]; do
    # The take or play itself, looked at every second.
    sleep 1
    lumo_expect_running_and_answering "$probes" "$probe_limit_s" soak "the soak" $((SECONDS - begin))
  done
}
# A take: R, R; counted when the temporary data grew.
take() {
  local before
  before=$(temp_bytes)
  press_and_wait r
  [ -n "${1:-}" ] && lumo_screenshot "$1"
  press_and_wait r
  if [ "$(temp_bytes)" -gt "$before" ]; then
    takes_recorded=$((takes_recorded + 1))
  else
    empty_takes=$((empty_takes + 1))
  fi
}
takes_recorded=0
empty_takes=0

# The first take, apart.
probes="$LUMO_WORK/first-take-probes"
lumo_start_gui_watchdog "$probes" 1 "$probe_limit_s"
lumo_note "the first take ($take_seconds s) under stress-ng --cpu $(nproc)"
begin=$SECONDS
soak_end=$((take_seconds * 3))
take soak-first-take.png
# The watchdog measures 2 s past the take's end too.
sleep 2
lumo_stop_gui_watchdog
read -r _ first_longest _ _ _ < <(lumo_gui_watchdog_figures "$probes" $((probe_limit_s * 1000)))

probes="$LUMO_WORK/probes"
lumo_start_gui_watchdog "$probes" 1 "$probe_limit_s"
lumo_note "soak of $soak_seconds s under stress-ng --cpu $(nproc): takes and plays of $take_seconds s in turns"
begin=$SECONDS
soak_end=$soak_seconds
turns=0
while [ $((SECONDS - begin)) -lt "$soak_seconds" ]; do
  if [ $((turns % 2)) = 0 ]; then
    take
  else
    press_and_wait space
    [ $turns = 1 ] && lumo_screenshot soak-playing.png
    press_and_wait space
  fi
  turns=$((turns + 1))
done
lumo_expect_running_and_answering "$probes" "$probe_limit_s" soak "the soak" $((SECONDS - begin))
lumo_stop_gui_watchdog
stop_stress
lumo_screenshot soak-end.png

read -r probe_count longest slow timeouts errors < <(lumo_gui_watchdog_figures "$probes" $((probe_limit_s * 1000)))
log_lines=$(( $(lumo_log_lines | wc -l) - log_lines_at_start ))
log_growth=$(( $(stat -c %s "$log") - log_bytes_at_start ))
changes=$(( $(lumo_device_change_lines) - changes_at_start ))
stderr_bytes=$(stat -c %s "$LUMO_ERR")
echo "== soak figures ($soak_seconds s, stress-ng --cpu $(nproc), $turns turns) =="
echo "  GUI probes:           $probe_count ($errors found no server)"
echo "  longest answer:       $longest ms"
echo "  answers over 2 s:     $slow"
echo "  log lines:            +$log_lines (+$log_growth bytes)"
echo "  device-change lines:  $changes"
echo "  standard error:       $stderr_bytes bytes"
echo "  takes recorded:       $takes_recorded ($empty_takes recorded nothing), $(temp_bytes) bytes of recordings"
echo "  first take, apart:    longest answer $first_longest ms"
echo "  slowest answers (s into the soak, ms):"
sort -k2 -n -r "$probes" | grep -v 'error:' | head -n 5 | sed 's/^/    /'

failures=()
[ "$longest" -gt "$longest_allowed_ms" ] && failures+=("the GUI thread once took $longest ms to answer ($slow answers over 2 s)")
[ "$changes" -gt "$device_changes_allowed" ] && failures+=("$changes device-change lines")
[ "$log_lines" -gt $(((turns + 1) * 2 * lines_per_turn)) ] && failures+=("the log grew by $log_lines lines in $turns turns")
[ "$empty_takes" -gt 0 ] && failures+=("$empty_takes takes recorded nothing")
[ "$errors" -gt 0 ] && failures+=("$errors probes found the program's local server gone")

# The end: SIGTERM, and No to saving the recordings.
kill -TERM "$LUMO_PID" 2>/dev/null
box="$(lumo_find_dialog "Save Changes[?]" 30)"
while [ -n "$box" ]; do
  lumo_wait_window_drawn "$box" 30 soak-save-changes-not-drawn.png "the \"Save Changes?\" box"
  lumo_keys_to "$box" alt+n
  lumo_wait_unmapped "$box" 30 "the \"Save Changes?\" box"
  box="$(lumo_find_dialog "Save Changes[?]" 5)"
done
lumo_wait_exit 30
lumo_expect_clean_exit 0

if [ ${#failures[@]} -gt 0 ]; then
  printf 'FAIL: %s\n' "${failures[@]}" >&2
  exit 1
fi
echo "PASS: $soak_seconds s of takes and plays under load, the GUI answered within $longest ms"
