#!/usr/bin/env bash
# A save that is killed (SIGKILL) at any moment leaves the document's file
# as it was before the save or as the save wrote it, never a mixture of the
# two, and the next start leaves nothing of the killed save beside it. A
# 10-minute WAV is opened by the File menu's recent-file entry (quicker
# than the open dialog, which takes many seconds to come up in the
# sanitised build), 10 s of silence are inserted at its start (every sample
# moves), and Ctrl+S saves it in place; a first run
# measures how long the save takes, then each trial kills the program at
# its own point of that time, spread evenly over it. The following start
# (the next trial's, or a last one) must have removed what the killed save
# left, and recovers no recording: none was made.
#
#   save-kill-test.sh LUMOAPP CLOSE_HELPER RESULTS TEST_MAIN [TRIALS]
LUMOAPP="$1" CLOSE_HELPER="$2" RESULTS="$3" TEST_MAIN="$4" TRIALS="${5:-20}"
source "$(dirname "$0")/lumoapp-test-lib.sh"

lumo_require_tools xdotool xprop xwininfo import convert iconv sox soxi sha1sum
[ -n "${DISPLAY:-}" ] || lumo_fail "no DISPLAY: run under an X server"
export QT_QPA_PLATFORM=xcb
lumo_sanitizer_environment
# The starts share a GL shader cache, kept outside the home: the software
# GL's compile of the views' shaders is much of a start's time, and has
# nothing to do with the save.
export MESA_SHADER_CACHE_DISABLE=false MESA_SHADER_CACHE_DIR="$LUMO_WORK/shader-cache"
lumo_new_home
lumo_seed_settings_store

docs="$LUMO_WORK/docs"
mkdir -p "$docs"
target="$docs/take.wav"
original="$LUMO_WORK/original.wav"
sox -n -r 16000 -c 1 -b 16 "$original" synth 600 sine 440 || lumo_fail "sox could not write the document"
original_sha="$(sha1sum <"$original" | cut -d' ' -f1)"
# The document is the first entry of the recent-file list. Every open puts
# it there again, so the list stays as it is across the killed runs.
{ printf '[General]\nrecentFileList="%s"\n\n' "$target"; cat "$(lumo_conf_path)"; } >"$LUMO_WORK/conf"
mv "$LUMO_WORK/conf" "$(lumo_conf_path)"

now_ms() { echo $(( $(date +%s%N) / 1000000 )); }

# Waits at most seconds for a window whose title matches the pattern; false
# when none comes. Polled: a search that waits fails when a window it looks
# at goes meanwhile.
wait_title() {
  local pattern="$1" deadline=$(( $(now_ms) + $2 * 1000 ))
  until [ -n "$(xdotool search --onlyvisible --name "$pattern" 2>/dev/null)" ]; do
    [ "$(now_ms)" -ge "$deadline" ] && return 1
    sleep 0.02
  done
}

# The samples of a WAV file as sox decodes them; empty when it cannot.
samples_sha() {
  sox -V1 "$1" -t raw - 2>/dev/null | sha1sum | cut -d' ' -f1
}

# Starts the program, waits for its window and checks that nothing but the
# document is in its folder: the start removed what a killed save left.
# Sets main.
start_and_expect_clean_folder() {
  local windows stray
  # Every trial opens the document as new: the marker database of the run
  # before would remember the edited one.
  rm -f "$(lumo_data_folder)"/tnMetaData.db*
  lumo_start
  windows="$(lumo_wait_main_window 120 save-kill-message.png)" || exit 1
  main="$(echo $windows | cut -d' ' -f1)"
  lumo_wait_log_lines 60 "completed initialization"
  stray="$(find "$docs" -mindepth 1 ! -name take.wav -printf '%f ')"
  stray+="$(find "$(lumo_data_folder)" -path '*PendingSaves/*' -printf 'listed:%f ' 2>/dev/null)"
  if [ -n "$stray" ]; then
    lumo_note "left after the start: $stray"
    unclean=$((unclean + 1))
    find "$docs" -mindepth 1 ! -name take.wav -delete
  fi
  # Nothing here was recorded, so a kill (after a completed save or in the
  # middle of one) leaves no take: the store's own files of the edit are
  # not recordings. The recovery is done by the time the start logs its end.
  recovered="$(find "$(lumo_data_folder)/Recovered Recordings" -type f -printf '%f ' 2>/dev/null)"
  [ -z "$recovered" ] || { lumo_screenshot save-kill-recovered.png; lumo_fail "a start after a kill recovered: $recovered"; }
}
unclean=0

# Opens the original document by the first recent-file entry of the File
# menu and inserts the silence, so that Ctrl+S must write.
open_and_edit() {
  local edit recent
  cp "$original" "$target"
  recent="$(lumo_conf_value "$(lumo_conf_path)" General recentFileList | tr -d '"')"
  [ "${recent%%,*}" = "$target" ] ||
    lumo_fail "the recent-file list does not start with the document: $recent"
  lumo_keys_to "$main" alt+f
  lumo_wait_menu_open 30 save-kill-no-file-menu.png "File menu"
  xdotool key --clearmodifiers 1
  if ! wait_title "^take.wav - ${LUMO_TITLE}\$" 120; then
    lumo_screenshot save-kill-not-opened.png
    lumo_show_output
    lumo_fail "the document did not open"
  fi
  # Edit > Insert silence, its 10 s taken.
  lumo_keys_to "$main" alt+e
  lumo_wait_menu_open 30 save-kill-no-edit-menu.png "Edit menu"
  xdotool key --clearmodifiers e
  # The duration dialog, found as the window that takes the focus.
  local deadline=$((SECONDS + 30))
  while :; do
    edit="$(xdotool getwindowfocus 2>/dev/null)"
    [ -n "$edit" ] && [ "$edit" != "$main" ] && lumo_is_transient "$edit" && break
    [ $SECONDS -ge $deadline ] && { lumo_screenshot save-kill-no-silence-dialog.png; lumo_fail "no dialog for the silence"; }
    sleep 0.1
  done
  lumo_wait_window_drawn "$edit" 30 save-kill-silence-dialog-not-drawn.png "the dialog for the silence"
  lumo_keys_to "$edit" Return
  if ! wait_title "^take.wav \\*  - ${LUMO_TITLE}\$" 60; then
    lumo_screenshot save-kill-not-edited.png
    lumo_fail "the silence was not inserted"
  fi
}


# The run that measures the save and gives the saved samples.
start_and_expect_clean_folder
open_and_edit
begin="$(now_ms)"
lumo_keys_to "$main" ctrl+s
wait_title "^take.wav - ${LUMO_TITLE}\$" 300 || lumo_fail "the save did not end"
duration=$(( $(now_ms) - begin ))
lumo_screenshot save-kill-saved.png
saved_frames="$(soxi -s "$target")"
[ "$saved_frames" = $(( (600 + 10) * 16000 )) ] || lumo_fail "the save wrote $saved_frames frames"
saved_sha="$(samples_sha "$target")"
lumo_note "the save took $duration ms"
kill -KILL "$LUMO_PID"
wait "$LUMO_PID" 2>/dev/null
LUMO_PID=""

old=0 new=0 broken=0
for trial in $(seq 0 $((TRIALS - 1))); do
  start_and_expect_clean_folder
  open_and_edit
  delay=$(( duration * (2 * trial + 1) / (2 * TRIALS) ))
  lumo_keys_to "$main" ctrl+s
  # The point of the save where this trial kills it.
  sleep "$(printf '%d.%03d' $((delay / 1000)) $((delay % 1000)))"
  kill -KILL "$LUMO_PID"
  wait "$LUMO_PID" 2>/dev/null
  LUMO_PID=""
  if [ "$(sha1sum <"$target" | cut -d' ' -f1)" = "$original_sha" ]; then
    old=$((old + 1)) result=old
  elif [ "$(soxi -s "$target" 2>/dev/null)" = "$saved_frames" ] && [ "$(samples_sha "$target")" = "$saved_sha" ]; then
    new=$((new + 1)) result=new
  else
    broken=$((broken + 1)) result=broken
    cp "$target" "$RESULTS/save-kill-broken-$trial.wav" 2>/dev/null
  fi
  lumo_note "trial $trial: killed after $delay ms: $result"
done
# The start after the last kill clears up too, and the program ends cleanly
# (once it has drawn: a close before the first frame waits for it).
start_and_expect_clean_folder
lumo_wait_main_window_drawn "$main" 120 save-kill-not-drawn.png
lumo_close_and_expect_clean_exit "$main"

lumo_note "$TRIALS kills during a save of $duration ms: $old old, $new new, $broken broken;" \
  "$unclean starts found leftovers"
[ "$broken" = 0 ] || lumo_fail "$broken of $TRIALS kills left a file that is neither the old nor the new one"
[ "$unclean" = 0 ] || lumo_fail "$unclean starts found files of a killed save left"
echo "PASS: $TRIALS kills during the save left the old file $old times and the new one $new times"
