#!/usr/bin/env bash
# A recording whose folder lies on a full volume: under a JACK server of the
# test's own, the program records (started with "/record") into the
# recording folder named in the settings file, on a small tmpfs that a
# filler leaves only a little room on. At the first write that fails the
# recording stops and a box names the folder and the reason (within 1 s of
# the failure's log line: the figure is printed); the input goes back to the
# level meter without "Invalid sample rate"; the take is saved to another
# folder (Save As) and holds frames. A second take (key R) fills the volume
# again and the program is killed (SIGKILL) at its failed write; the next
# start, on the volume still full, where the lock beside the recording
# folder cannot be written, recovers the take and tells so.
#
# Without the rights to mount a tmpfs, the volume is "full" at a file-size
# limit (RLIMIT_FSIZE, SIGXFSZ ignored) of the program instead; the lock is
# written then, so only the recovery itself is checked.
#
#   full-disk-test.sh LUMOAPP CLOSE_HELPER RESULTS TEST_MAIN
LUMOAPP="$1" CLOSE_HELPER="$2" RESULTS="$3" TEST_MAIN="$4"
source "$(dirname "$0")/lumoapp-test-lib.sh"

lumo_require_tools jackd jack_wait xdotool xprop xwininfo import convert iconv soxi
[ -n "${DISPLAY:-}" ] || lumo_fail "no DISPLAY: run under an X server"
export QT_QPA_PLATFORM=xcb
lumo_sanitizer_environment
lumo_new_home
lumo_seed_settings_store
lumo_start_jack_server "lumoapp-full-$$"
LUMO_ALLOWED_START_MESSAGES=()
readonly BOX="Application message"
readonly ROOM_KIB=384

# The volume: a tmpfs of 8 MiB when this user may mount one, else a folder
# of the home under a file-size limit.
volume="$LUMO_WORK/volume"
mkdir -p "$volume"
limit_kib=""
if [ "$(id -u)" = 0 ] && [ -z "${LUMO_FULL_DISK_BY_LIMIT:-}" ] && mount -t tmpfs -o size=8m,mode=0700 tmpfs "$volume" 2>/dev/null; then
  unmount_volume() { umount -l "$volume" 2>/dev/null; }
  lumo_cleanup_hooks=(unmount_volume "${lumo_cleanup_hooks[@]}")
  lumo_note "the recording folder is on an 8 MiB tmpfs"
else
  limit_kib=2048
  lumo_note "no tmpfs: the volume is full at a file-size limit of $limit_kib KiB"
fi

# Leaves room KiB free on the volume (nothing with a file-size limit).
leave_room() {
  [ -n "$limit_kib" ] && return 0
  local filler="$volume/filler"
  dd if=/dev/zero of="$filler" bs=64k oflag=append conv=notrunc >/dev/null 2>&1
  truncate -s "-$(( $1 * 1024 ))" "$filler" || lumo_fail "could not make room on the volume"
  sync "$filler"
  lumo_note "$(df -k --output=avail "$volume" | tail -n1 | tr -d ' ') KiB free on the volume"
}

# The program, under the limit when there is one.
start_program() {
  if [ -z "$limit_kib" ]; then
    lumo_start "$@"
    return
  fi
  LUMO_RUN=$((LUMO_RUN + 1))
  LUMO_OUT="$LUMO_WORK/run$LUMO_RUN.out" LUMO_ERR="$LUMO_WORK/run$LUMO_RUN.err"
  (
    trap '' XFSZ
    ulimit -f "$limit_kib"
    exec env "${LUMO_PROGRAM_ENV[@]}" "$LUMOAPP" "$@"
  ) >"$LUMO_OUT" 2>"$LUMO_ERR" &
  LUMO_PID=$!
  LUMO_STATUS=""
  lumo_note "started lumoapp $* under the limit (pid $LUMO_PID)"
}

failed_writes() { lumo_log_lines | grep -c 'recorded frames could be written'; }

# Waits (at most seconds) for the failed write in the log and the box after
# it; prints the milliseconds from the log line to the box's mapping and to
# its being drawn. The log and the box are looked at every 20 ms.
wait_failure_and_box() {
  local seconds="$1" deadline=$((SECONDS + $1)) failed_at="" shown_at="" drawn_at="" box=""
  while [ -z "$failed_at" ] || [ -z "$drawn_at" ]; do
    [ -z "$failed_at" ] && [ "$(failed_writes)" -ge 1 ] && failed_at=$(date +%s%N)
    if [ -z "$shown_at" ]; then
      box="$(xdotool search --onlyvisible --name "^$BOX\$" 2>/dev/null | head -n1)"
      [ -n "$box" ] && shown_at=$(date +%s%N)
    fi
    [ -n "$shown_at" ] && [ -z "$drawn_at" ] && lumo_window_drawn "$box" && drawn_at=$(date +%s%N)
    if [ $SECONDS -ge $deadline ]; then
      lumo_screenshot full-disk-no-box.png >&2
      lumo_show_output
      lumo_fail "after $seconds s: the failed write $([ -n "$failed_at" ] && echo seen || echo "not seen")," \
        "the box $([ -n "$shown_at" ] && echo shown || echo "not shown"), $([ -n "$drawn_at" ] && echo drawn || echo "not drawn")"
    fi
    kill -0 "$LUMO_PID" 2>/dev/null || { lumo_show_output; lumo_fail "lumoapp ended while recording"; }
    sleep 0.02
  done
  echo "$(((shown_at - failed_at) / 1000000)) $(((drawn_at - failed_at) / 1000000))"
}

# A run that writes the settings file, which then names the volume.
lumo_start
windows="$(lumo_wait_main_window 120 full-disk-message.png)" || exit 1
lumo_wait_log_lines 30 "completed initialization"
lumo_wait_main_window_drawn "$windows" 120 full-disk-not-drawn.png
lumo_close_and_expect_clean_exit $windows
lumo_name_recording_folder "$volume"
temp="$volume/TnTemp"

# The first take: recorded at start until the volume is full.
leave_room "$ROOM_KIB"
start_program /record
windows="$(lumo_wait_main_window 120 full-disk-message.png)" || exit 1
main="$(echo $windows | cut -d' ' -f1)"
delays="$(wait_failure_and_box 120)" || exit 1
delay_ms="${delays% *}" drawn_ms="${delays#* }"
lumo_note "the box came $delay_ms ms after the failed write's log line, drawn after $drawn_ms ms"
lumo_screenshot FullDisk.png
# The box is asked for at once; the sanitised program with its software GL
# may take longer to paint it.
[ "$delay_ms" -le 1000 ] || lumo_fail "the box came $delay_ms ms after the failed write, more than 1 s"
[ "$drawn_ms" -le 10000 ] || lumo_fail "the box was drawn $drawn_ms ms after the failed write"
message="$(lumo_log_lines | grep -m1 '^(Error) *Recording stopped because')"
lumo_note "${message#(Error) }"
reason="No space left on device"
[ -n "$limit_kib" ] && reason="File too large"
[[ "$message" == *"$temp/"* ]] || lumo_fail "the message does not name the folder $temp: $message"
[[ "$message" == *"$reason"* ]] || lumo_fail "the message does not give the reason \"$reason\": $message"
meters_before="$(lumo_log_messages | grep -c '^starting level meter')"
box="$(xdotool search --onlyvisible --name "^$BOX\$" | head -n1)"
lumo_keys_to "$box" Return
lumo_wait_unmapped "$box" 30 "the message box"
# No sign marks a second failed write or box that does not come: the
# program is given 2 s for one.
sleep 2
[ "$(failed_writes)" = 1 ] || lumo_fail "$(failed_writes) failed writes of recorded frames, not one"
[ -z "$(lumo_find_dialog "$BOX" 0)" ] || lumo_fail "a second box"
# The input is the level meter's again.
for _ in $(seq 100); do
  [ "$(lumo_log_messages | grep -c '^starting level meter')" -gt "$meters_before" ] && break
  sleep 0.1
done
if [ "$(lumo_log_lines | grep -c 'Invalid sample rate')" -gt 0 ]; then
  lumo_show_output
  lumo_fail "an input restart failed: $(lumo_log_lines | grep -m1 'Invalid sample rate')"
fi
[ "$(lumo_log_messages | grep -c '^starting level meter')" -gt 0 ] || lumo_fail "the level meter never had the input"

# The take is saved to another folder. Under a file-size limit the copy
# could not be as large as the take either: that check needs the tmpfs.
save_take() {
  saved_folder="$HOME/Saved takes"
  mkdir -p "$saved_folder"
  saved="$saved_folder/full-disk take.wav"
  lumo_keys_to "$main" ctrl+shift+s
  dialog="$(lumo_find_dialog "Save As" 30)"
  [ -n "$dialog" ] || { lumo_screenshot full-disk-no-save-dialog.png; lumo_fail "no \"Save As\" dialog"; }
  lumo_keys_to "$dialog" ctrl+a
  xdotool type --delay 20 "$saved"
  xdotool key --clearmodifiers Return
  lumo_wait_unmapped "$dialog" 30 "the \"Save As\" dialog"
  for _ in $(seq 300); do
    [ -s "$saved" ] && [ -z "$(lumo_find_dialog 'Saving file' 0)" ] && break
    [ -n "$(lumo_find_dialog 'Save Error' 0)" ] && break
    sleep 0.1
  done
  if [ -n "$(lumo_find_dialog 'Save Error' 0)" ] || [ ! -s "$saved" ]; then
    lumo_screenshot full-disk-save.png
    lumo_show_output
    lumo_fail "the take could not be saved to $saved"
  fi
  # The save has ended when the caption names the saved file, unedited.
  if ! lumo_wait_title "^$(basename "$saved") - ${LUMO_TITLE}\$" 60; then
    lumo_screenshot full-disk-save-not-ended.png
    lumo_show_output
    lumo_fail "the caption did not name $(basename "$saved") within 60 s of its save"
  fi
  saved_frames="$(soxi -s "$saved")"
  [ "${saved_frames:-0}" -gt 0 ] || lumo_fail "the saved take holds no frames"
  lumo_note "the take saved to another folder with $saved_frames frames"
  saved_text="saved elsewhere with $saved_frames frames"
}
saved_text="not saved (file-size limit)"
if [ -z "$limit_kib" ]; then
  save_take
else
  lumo_note "the take is not saved under the file-size limit"
fi

# The second take fills the volume again; the program dies at its failed
# write, while the volume is full.
leave_room "$ROOM_KIB"
lumo_keys_to "$main" r
for _ in $(seq 1200); do
  [ "$(failed_writes)" -ge 2 ] && break
  kill -0 "$LUMO_PID" 2>/dev/null || break
  sleep 0.05
done
[ "$(failed_writes)" -ge 2 ] || { lumo_show_output; lumo_fail "the second take did not fill the volume"; }
kill -KILL "$LUMO_PID"
wait "$LUMO_PID" 2>/dev/null
LUMO_PID=""
takes="$(find "$temp" -type f ! -name .TnStore -size +0 2>/dev/null | wc -l)"
stores=("$temp"/*/)
lumo_note "killed at the second failed write; $takes files of the store left; $(df -k --output=avail "$volume" | tail -n1 | tr -d ' ') KiB free"
[ "$takes" -ge 1 ] || lumo_fail "the killed run left no take in $temp"

# The next start, on the still full volume, recovers it.
start_program
windows="$(lumo_wait_main_window 120 full-disk-recovered-message.png)" || exit 1
lumo_expect_one_recovered_take "" FullDiskRecovered.png
lumo_note "recovered $(soxi -s "$LUMO_RECOVERED_TAKE") frames into $LUMO_RECOVERED_TAKE"
# Whether the lock could be written there depends on the volume's pages: the
# start removes the dead run's lock first, which may free the page the new
# one takes. Either way the take had to be recovered (the unwritable lock
# itself is the engine tests' case).
if [ -z "$limit_kib" ]; then
  if [ "$(lumo_log_lines | grep -c 'Could not write the lock')" -gt 0 ]; then
    lumo_note "the lock could not be written on the full volume"
  else
    lumo_note "the lock was written on the full volume (the dead run's lock freed its page)"
  fi
fi
for store in "${stores[@]}"; do
  [ ! -e "$store" ] || lumo_fail "the killed run's store folder is still there: $store"
done
lumo_keys_to "$LUMO_RECOVERED_BOX" Return
lumo_wait_unmapped "$LUMO_RECOVERED_BOX" 30 "the \"Recovered Recordings\" box"
lumo_wait_main_window_drawn "$windows" 120 full-disk-not-drawn.png
lumo_close_and_expect_clean_exit $windows
echo "PASS: the full volume stopped the take with a box $delay_ms ms after the failed write (drawn after" \
  "$drawn_ms ms), the take $saved_text; the take of the killed run recovered on the still full volume"
