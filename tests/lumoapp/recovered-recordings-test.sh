#!/usr/bin/env bash
# A take a crashed run left in the recording folder is kept at the next
# start, and the main window tells so once after it shows: a box that is
# over the main window without blocking it, whose "Open Folder" opens the
# folder of the kept take in the file browser (here a stand-in for
# xdg-open that notes what it was asked to open). The take is then in
# "Recovered Recordings" with all its frames; the start after that has
# nothing to tell.
#
#   recovered-recordings-test.sh LUMOAPP CLOSE_HELPER RESULTS TEST_MAIN
LUMOAPP="$1" CLOSE_HELPER="$2" RESULTS="$3" TEST_MAIN="$4"
source "$(dirname "$0")/lumoapp-test-lib.sh"

lumo_require_tools xdotool xprop xwininfo import convert iconv sox soxi
[ -n "${DISPLAY:-}" ] || lumo_fail "no DISPLAY: run under an X server"
export QT_QPA_PLATFORM=xcb
lumo_sanitizer_environment
lumo_new_home
lumo_seed_settings_store
readonly BOX_TITLE="Recovered Recordings"

# The file browser stand-in.
mkdir -p "$LUMO_WORK/bin"
opened="$LUMO_WORK/opened"
cat >"$LUMO_WORK/bin/xdg-open" <<STANDIN
#!/bin/sh
printf '%s\n' "\$*" >>"$opened"
STANDIN
chmod +x "$LUMO_WORK/bin/xdg-open"
export PATH="$LUMO_WORK/bin:$PATH"

# A take of 0.5 s as a dead run leaves it (its header complete here), in
# its store's folder with the store's marker.
temp="$XDG_CACHE_HOME/$LUMO_DATA_FOLDER/TnTemp/Ab12Cd34Ef"
mkdir -p "$temp"
: >"$temp/.TnStore"
sox -n -r 44100 -c 1 -b 16 "$temp/take.wav" synth 0.5 sine 1000 || lumo_fail "sox could not write the take"
frames="$(soxi -s "$temp/take.wav")"

lumo_start
windows="$(lumo_wait_main_window 120 recovered-message.png)" || exit 1
lumo_expect_one_recovered_take "$frames" RecoveredRecordings.png
box="$LUMO_RECOVERED_BOX"
kept=("$LUMO_RECOVERED_TAKE")
[ ! -e "$temp/take.wav" ] || lumo_fail "the take is still in the recording folder"

# The box's button opens the folder and closes the box.
lumo_keys_to "$box" alt+o
lumo_wait_unmapped "$box" 60 "the \"$BOX_TITLE\" box after Open Folder"
for _ in $(seq 50); do [ -s "$opened" ] && break; sleep 0.1; done
[ -s "$opened" ] || lumo_fail "Open Folder opened nothing"
folder_url="$(python3 -c 'import pathlib,sys; print(pathlib.Path(sys.argv[1]).parent.as_uri())' "${kept[0]}")"
grep -qxF "$folder_url" "$opened" || lumo_fail "Open Folder opened \"$(cat "$opened")\", not \"$folder_url\""
# Nothing marks a box that does not come again: it is given 1 s.
sleep 1
[ -z "$(lumo_find_dialog "$BOX_TITLE" 0)" ] || lumo_fail "the box came again"
lumo_wait_main_window_drawn "$windows" 120 recovered-not-drawn.png
lumo_close_and_expect_clean_exit $windows

# The next start keeps the take and has nothing new to tell.
lumo_start
windows="$(lumo_wait_main_window 120 recovered-message.png)" || exit 1
lumo_wait_log_lines 30 "completed initialization"
# The box is shown before the views draw their first frame.
lumo_wait_main_window_drawn "$windows" 120 recovered-second-not-drawn.png
[ -z "$(lumo_find_dialog "$BOX_TITLE" 0)" ] || lumo_fail "a \"$BOX_TITLE\" box on the start after"
lumo_close_and_expect_clean_exit $windows
[ -f "${kept[0]}" ] || lumo_fail "the kept take went"
echo "PASS: one recovered take told once, its folder opened, the take kept with $frames frames"
