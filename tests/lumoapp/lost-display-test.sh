#!/usr/bin/env bash
# The X display going away under the running program is no crash: on an X
# server of the test's own, killed while the program runs, the program ends
# within 30 s with exit value 1, no "Crash:" line, nothing in the crash
# report and no sanitizer report, having stopped its engine; it writes
# neither the settings file nor the settings store. Under a JACK server of
# the test's own, a recording in progress when the server dies is left for
# the next start (on a fresh X server) to recover: the "Recovered
# Recordings" box tells of one take, which holds frames.
#
#   lost-display-test.sh LUMOAPP CLOSE_HELPER RESULTS TEST_MAIN
LUMOAPP="$1" CLOSE_HELPER="$2" RESULTS="$3" TEST_MAIN="$4"
source "$(dirname "$0")/lumoapp-test-lib.sh"

lumo_require_tools Xvfb jackd jack_wait xdotool xprop xwininfo import convert iconv soxi
export QT_QPA_PLATFORM=xcb
lumo_sanitizer_environment
lumo_new_home
lumo_seed_settings_store
lumo_start_jack_server "lumoapp-lost-display-$$"
LUMO_ALLOWED_START_MESSAGES=()

# An X server of this test's own for each run (the one the test runs under
# is not the test's to kill): DISPLAY names it, OWN_X_PID is its process.
OWN_X_PID=""
stop_own_x_server() {
  [ -n "$OWN_X_PID" ] || return 0
  kill "$OWN_X_PID" 2>/dev/null
  wait "$OWN_X_PID" 2>/dev/null
  OWN_X_PID=""
}
lumo_cleanup_hooks+=(stop_own_x_server)
start_own_x_server() {
  local file="$LUMO_WORK/display.$LUMO_RUN" _
  Xvfb -displayfd 5 -screen 0 1280x1024x24 -dpi 96 -nolisten tcp -noreset 5>"$file" 2>"$LUMO_WORK/xvfb.$LUMO_RUN.log" &
  OWN_X_PID=$!
  for _ in $(seq 200); do
    [ -s "$file" ] && break
    kill -0 "$OWN_X_PID" 2>/dev/null || break
    sleep 0.05
  done
  [ -s "$file" ] || { cat "$LUMO_WORK/xvfb.$LUMO_RUN.log" >&2; lumo_fail "Xvfb did not start"; }
  export DISPLAY=":$(head -n1 "$file")"
}

settings="$(lumo_settings_path)"
conf="$(lumo_conf_path)"
report="$(lumo_data_folder)/CrashReport.txt"
# A sum of the file, or "none" when it is not there.
file_sum() { [ -f "$1" ] && cksum <"$1" || echo none; }

# Kills the X server under the running program and checks how it ended.
kill_display_and_expect_orderly_end() {
  local what="$1" settings_before conf_before
  settings_before="$(file_sum "$settings")" conf_before="$(file_sum "$conf")"
  kill -TERM "$OWN_X_PID" || lumo_fail "could not kill the X server"
  wait "$OWN_X_PID" 2>/dev/null
  OWN_X_PID=""
  lumo_wait_exit 30
  if grep -q '^Crash:' "$LUMO_ERR" "$LUMO_OUT"; then
    lumo_show_output
    lumo_fail "$what: the lost display ended the program as a crash"
  fi
  lumo_expect_clean_exit 1
  [ -f "$report" ] || lumo_fail "no crash report in the user data folder"
  [ -s "$report" ] && lumo_fail "$what: the lost display wrote to the crash report: $(cat "$report")"
  lumo_log_messages | grep -xF "the engine stopped after the X display went" >/dev/null \
    || { lumo_show_output; lumo_fail "$what: the engine was not stopped after the display went"; }
  [ "$(file_sum "$settings")" = "$settings_before" ] || lumo_fail "$what: the settings file was written after the display went"
  [ "$(file_sum "$conf")" = "$conf_before" ] || lumo_fail "$what: the settings store was written after the display went"
  lumo_note "$what: the program ended in order after its X server went"
}

# The program with the arguments given, on a fresh X server of its own,
# once its main window is drawn; sets windows.
start_on_own_x_server_drawn() {
  local shot="$1"
  shift
  start_own_x_server
  lumo_start "$@"
  windows="$(lumo_wait_main_window 120 lost-display-message.png)" || exit 1
  lumo_wait_log_lines 30 "completed initialization"
  lumo_wait_main_window_drawn "$windows" 120 "$shot"
}

# A run that writes the settings file, so the lost display has one it must
# leave alone.
start_on_own_x_server_drawn lost-display-not-drawn.png
lumo_close_and_expect_clean_exit $windows
stop_own_x_server
[ -f "$settings" ] || lumo_fail "no UserSettings.tn after the first run"

# Idle, the display goes.
start_on_own_x_server_drawn lost-display-idle-not-drawn.png
kill_display_and_expect_orderly_end "idle"

# Recording, the display goes once the take holds 100 KiB on disk.
start_on_own_x_server_drawn lost-display-recording-not-drawn.png /record
take=""
for _ in $(seq 600); do
  take="$(find "$XDG_CACHE_HOME" -path '*/TnTemp/*' -type f -size +100k 2>/dev/null | head -n1)"
  [ -n "$take" ] && break
  kill -0 "$LUMO_PID" 2>/dev/null || break
  sleep 0.1
done
[ -n "$take" ] || { lumo_show_output; lumo_fail "the recording wrote no 100 KiB of its take within 60 s"; }
kill_display_and_expect_orderly_end "recording"
[ -f "$take" ] || lumo_fail "the take $take went with the display"

# The next start, on a fresh X server, recovers the take.
start_own_x_server
lumo_start
windows="$(lumo_wait_main_window 120 lost-display-message.png)" || exit 1
lumo_expect_one_recovered_take "" LostDisplayRecovered.png
lumo_keys_to "$LUMO_RECOVERED_BOX" Return
lumo_wait_unmapped "$LUMO_RECOVERED_BOX" 60 "the \"Recovered Recordings\" box"
lumo_wait_main_window_drawn "$windows" 120 lost-display-recovered-not-drawn.png
lumo_close_and_expect_clean_exit $windows
echo "PASS: the lost display ended the program in order, idle and recording; the take was recovered" \
  "with $(soxi -s "$LUMO_RECOVERED_TAKE") frames"
