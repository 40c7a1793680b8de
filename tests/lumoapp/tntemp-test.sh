#!/usr/bin/env bash
# A recording folder the user names in the settings file (the
# "recordingTempFolder" attribute) may hold files of the user's own in its
# "TnTemp": a start keeps them byte for byte (sha1) and tells of none of them
# as a recovered take. Only the folder a store of the program made there
# (marked by the store's ".TnStore") is the program's: its take is recovered
# and told, and the folder goes.
#
#   tntemp-test.sh LUMOAPP CLOSE_HELPER RESULTS TEST_MAIN
LUMOAPP="$1" CLOSE_HELPER="$2" RESULTS="$3" TEST_MAIN="$4"
source "$(dirname "$0")/lumoapp-test-lib.sh"

lumo_require_tools xdotool xprop xwininfo import convert iconv sox soxi sha1sum
[ -n "${DISPLAY:-}" ] || lumo_fail "no DISPLAY: run under an X server"
export QT_QPA_PLATFORM=xcb
lumo_sanitizer_environment
lumo_new_home
lumo_seed_settings_store
readonly BOX_TITLE="Recovered Recordings"

# A run that writes the settings file, which then names the user's folder.
lumo_start
windows="$(lumo_wait_main_window 120 tntemp-message.png)" || exit 1
lumo_wait_log_lines 30 "completed initialization"
lumo_wait_main_window_drawn "$windows" 120 tntemp-not-drawn.png
lumo_close_and_expect_clean_exit $windows
settings="$(lumo_settings_path)"
base="$HOME/My Recordings"
lumo_name_recording_folder "$base"

# The user's files in the folder, among them a sound file and a folder of
# the user's with one more.
temp="$base/TnTemp"
mkdir -p "$temp/Takes of mine"
sox -n -r 44100 -c 1 -b 16 "$temp/keep.wav" synth 0.5 sine 440 || lumo_fail "sox could not write keep.wav"
sox -n -r 44100 -c 1 -b 16 "$temp/Takes of mine/older.wav" synth 0.3 sine 660 || lumo_fail "sox could not write"
printf 'notes of the user\n' >"$temp/notes.txt"
user_files=("keep.wav" "notes.txt" "Takes of mine/older.wav")
(cd "$temp" && sha1sum "${user_files[@]}") >"$LUMO_WORK/before.sha1"
# And the folder of a store of a run that died, with its take.
store="$temp/Zq81Mx04Lp"
mkdir -p "$store"
: >"$store/.TnStore"
sox -n -r 44100 -c 1 -b 16 -t wav "$store/tmp4kT9aQ" synth 0.25 sine 1000 || lumo_fail "sox could not write the take"
frames="$(soxi -s "$store/tmp4kT9aQ")"

lumo_start
windows="$(lumo_wait_main_window 120 tntemp-message.png)" || exit 1
lumo_wait_log_lines 30 "completed initialization"
# grep -c reads to the end (grep -q and pipefail: see the test library).
[ "$(lumo_settings_text "$settings" | grep -cF "recordingTempFolder=\"$base")" -gt 0 ] \
  || lumo_fail "the settings file does not name the folder"
lumo_expect_one_recovered_take "$frames" UserTnTemp.png
box="$LUMO_RECOVERED_BOX"
recovered="$(lumo_log_lines | grep -c 'Recovered recording ')"
[ "$recovered" = 1 ] || lumo_fail "the log tells of $recovered recovered takes, not the store's one"
[ ! -e "$store" ] || lumo_fail "the store's folder is still there: $(ls -A "$store")"
(cd "$temp" && sha1sum -c --quiet "$LUMO_WORK/before.sha1") || lumo_fail "the user's files changed"
lumo_keys_to "$box" Return
lumo_wait_unmapped "$box" 60 "the \"$BOX_TITLE\" box"
lumo_wait_main_window_drawn "$windows" 120 tntemp-not-drawn.png
lumo_close_and_expect_clean_exit $windows

# Once more: the user's files alone are no take to tell of.
lumo_start
windows="$(lumo_wait_main_window 120 tntemp-message.png)" || exit 1
lumo_wait_log_lines 30 "completed initialization"
# The box is shown before the views draw their first frame.
lumo_wait_main_window_drawn "$windows" 120 tntemp-not-drawn.png
[ -z "$(lumo_find_dialog "$BOX_TITLE" 0)" ] || lumo_fail "a \"$BOX_TITLE\" box for the user's files"
lumo_close_and_expect_clean_exit $windows
(cd "$temp" && sha1sum -c --quiet "$LUMO_WORK/before.sha1") || lumo_fail "the user's files changed"
count="$(find "$(lumo_data_folder)/Recovered Recordings" -type f | wc -l)"
[ "$count" = 1 ] || lumo_fail "$count files in \"Recovered Recordings\", not the one take"
echo "PASS: ${#user_files[@]} files of the user's in \"$temp\" kept unchanged over two starts;" \
  "only the store's take ($frames frames) recovered"
