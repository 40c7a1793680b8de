#!/usr/bin/env bash
# SIGTERM, Ctrl+C (SIGINT) and SIGHUP are no crashes: with nothing unsaved
# the program closes its main window as the close button does, saves the
# user settings and ends with 0. The crash report stays empty.
#
#   termination-signal-test.sh LUMOAPP CLOSE_HELPER RESULTS TEST_MAIN
LUMOAPP="$1" CLOSE_HELPER="$2" RESULTS="$3" TEST_MAIN="$4"
source "$(dirname "$0")/lumoapp-test-lib.sh"

lumo_require_tools xdotool xprop xwininfo import convert iconv
[ -n "${DISPLAY:-}" ] || lumo_fail "no DISPLAY: run under an X server"
export QT_QPA_PLATFORM=xcb
lumo_sanitizer_environment
lumo_new_home
lumo_seed_settings_store

settings="$(lumo_settings_path)"
report="$(lumo_data_folder)/CrashReport.txt"
first_tag=""
for signal in TERM INT HUP; do
  number="$(kill -l "$signal")"
  lumo_start
  windows="$(lumo_wait_main_window 120 "termination-$signal-message.png")" || exit 1
  lumo_wait_log_lines 30 "completed initialization"
  lumo_wait_main_window_drawn "$windows" 120 "termination-$signal-not-drawn.png"
  # What the run finds at the end must be what its own shut-down wrote.
  rm -f "$settings"
  kill -"$signal" "$LUMO_PID" || lumo_fail "could not send SIG$signal"
  lumo_wait_exit 60
  lumo_expect_clean_exit 0
  lumo_log_messages | grep -xF "signal $number: closing the main window" >/dev/null \
    || { lumo_show_output; lumo_fail "SIG$signal did not go through the main window's close"; }
  [ -f "$settings" ] || lumo_fail "no UserSettings.tn after SIG$signal: the settings were not saved"
  tag="$(lumo_settings_tag)" || exit 1
  [[ "$tag" =~ $LUMO_UUID_PATTERN ]] || lumo_fail "the settings tag after SIG$signal is not a UUID: \"$tag\""
  # Later runs read the saved settings back and keep their tag.
  [ -z "$first_tag" ] && first_tag="$tag"
  [ "$tag" = "$first_tag" ] || lumo_fail "SIG$signal changed the settings tag from $first_tag to $tag"
  language="$(lumo_conf_value "$(lumo_conf_path)" application language)"
  [ "$language" = 0 ] || lumo_fail "application/language is \"$language\" after SIG$signal, not 0"
  # The hooks opened the report at start; an ending in order writes nothing.
  [ -f "$report" ] || lumo_fail "no crash report in the user data folder"
  [ "$(stat -c %a "$report")" = 600 ] || lumo_fail "the crash report has mode $(stat -c %a "$report"), not 600"
  [ -s "$report" ] && lumo_fail "SIG$signal wrote to the crash report: $(cat "$report")"
  lumo_note "SIG$signal: closed, settings saved, exit 0"
done
echo "PASS: SIGTERM, SIGINT and SIGHUP each closed the main window, saved the settings and ended with 0"
