#!/usr/bin/env bash
# A save of "UserSettings.tn" that fails midway leaves the file of the run
# before byte for byte as it was, and tells the user in the "Unhandled
# Exception" box. The write is made to fail by a file-size limit
# (RLIMIT_FSIZE) that the program's smaller files stay below and the settings
# file does not; SIGXFSZ is ignored, so the write fails with EFBIG instead of
# killing the program.
#
#   failed-save-test.sh LUMOAPP CLOSE_HELPER RESULTS TEST_MAIN
LUMOAPP="$1" CLOSE_HELPER="$2" RESULTS="$3" TEST_MAIN="$4"
source "$(dirname "$0")/lumoapp-test-lib.sh"

lumo_require_tools xdotool import convert iconv
[ -n "${DISPLAY:-}" ] || lumo_fail "no DISPLAY: run under an X server"
export QT_QPA_PLATFORM=xcb
lumo_sanitizer_environment
lumo_new_home
# Not a first start: no welcome dialog stands between a run and its close.
lumo_seed_settings_store

# Two runs without a limit: the first writes the settings file, the second
# reads it back and writes it as every later run does; its file is the one
# the failing save must keep, its sizes set the limit.
for _ in 1 2; do
  lumo_start
  windows="$(lumo_wait_main_window 120 failed-save-message.png)" || exit 1
  lumo_wait_log_lines 30 "completed initialization"
  lumo_wait_main_window_drawn "$windows" 120 failed-save-not-drawn.png
  lumo_close_and_expect_clean_exit $windows
done
settings="$(lumo_settings_path)"
[ -f "$settings" ] || lumo_fail "no UserSettings.tn after the first run"
cp -p "$settings" "$LUMO_WORK/before.tn"

# The limit: the largest whole KiB below the settings file, so that its
# save fails midway. Every other file the program writes in a run (the
# settings store; taken from the run before) must stay below it. The log is
# the exception: it grows with the program and may pass the limit late in
# the run, which costs only its last lines (the log ignores failed writes);
# the lines this test waits for come early. The marker database, made by the
# first run, is only read by later starts.
settings_size=$(stat -c %s "$settings")
others_size=$(find "$HOME" -type f ! -name UserSettings.tn ! -name tnMetaData.db ! -name '*.log' -printf '%s\n' \
  | sort -n | tail -n1)
others_size=${others_size:-0}
log_size=$(find "$HOME" -type f -name '*.log' -printf '%s\n' | sort -n | tail -n1)
log_size=${log_size:-0}
limit_kib=$(( (settings_size - 1) / 1024 ))
if [ $((limit_kib * 1024)) -lt $((others_size + 1024)) ] || [ $((limit_kib * 1024)) -lt $((log_size * 3 / 4)) ]; then
  lumo_fail "cannot make only the settings write fail: UserSettings.tn has $settings_size bytes," \
    "the largest other file $others_size, the log $log_size:" \
    "$(find "$HOME" -type f ! -name UserSettings.tn ! -name tnMetaData.db -printf '%s %p\n' | sort -n | tail -n3)"
fi
lumo_note "file-size limit $limit_kib KiB (settings file $settings_size bytes, largest other $others_size, log $log_size)"

# A third run under the limit.
LUMO_RUN=$((LUMO_RUN + 1))
LUMO_OUT="$LUMO_WORK/run$LUMO_RUN.out" LUMO_ERR="$LUMO_WORK/run$LUMO_RUN.err"
(
  trap '' XFSZ
  ulimit -f "$limit_kib"
  exec env "${LUMO_PROGRAM_ENV[@]}" "$LUMOAPP"
) >"$LUMO_OUT" 2>"$LUMO_ERR" &
LUMO_PID=$!
lumo_note "started lumoapp under the limit (pid $LUMO_PID)"
windows="$(lumo_wait_main_window 120 failed-save-message.png)" || exit 1
lumo_wait_log_lines 30 "completed initialization"
lumo_wait_main_window_drawn "$windows" 120 failed-save-not-drawn.png
"$CLOSE_HELPER" $windows || lumo_fail "CloseWindowHelper could not ask the window to close"

box="$(lumo_wait_window "Unhandled Exception" 30 | head -n1)" || exit 1
lumo_wait_window_drawn "$box" 60 failed-save.png "the \"Unhandled Exception\" box"
lumo_screenshot failed-save.png
# While the box is up the program has not ended, and the old file is whole.
kill -0 "$LUMO_PID" 2>/dev/null || lumo_fail "lumoapp ended while its box was up"
cmp -s "$LUMO_WORK/before.tn" "$settings" || lumo_fail "the failed save changed UserSettings.tn"
# OK, by keyboard, to the box.
xdotool windowfocus --sync "$box" 2>/dev/null || xdotool windowfocus "$box"
xdotool key --clearmodifiers Return
lumo_wait_exit 10
lumo_expect_clean_exit

cmp "$LUMO_WORK/before.tn" "$settings" || lumo_fail "UserSettings.tn is not the file of the run before"
leftovers="$(find "$(lumo_data_folder)" -name '*UserSettings.tn?*')"
[ -z "$leftovers" ] || lumo_fail "the failed save left files behind: $leftovers"
echo "PASS: the failed save kept UserSettings.tn byte-identical and showed \"Unhandled Exception\""
