#!/usr/bin/env bash
# The main road as a user drives it, by real X input (xdotool: pointer
# motion, button and key events from the X server, not events posted to
# widgets), under a JACK server of the test's own, every step looked at on
# the screen:
#  - "Zoom out fully" shows the whole sound: the visible range, selected by
#    "Select Visible Range", is the file;
#  - a drag with Ctrl held from 1.0 s to 2.0 s in the waveform, and one in
#    the spectrogram, each select 1.0-2.0 s within a pixel column and a
#    half (read back from the "Set Selection" dialog), and Ctrl+X removes
#    exactly the selection (the file saved with Ctrl+S is that much
#    shorter);
#  - the timeline (overview strip) still shows the sound after a cut;
#  - F12 opens the image export, whose Export Now writes a PNG and reports
#    it; a second F12 writes the next picture at once;
#  - a take recorded from a JACK client playing a 440 Hz tone carries the
#    tone from its first second, its views are drawn, and Ctrl+Z takes it
#    back; R on the saved take appends to it and marks it modified, the
#    timeline shows the appended part without gaps, and Ctrl+Z takes the
#    appended part back.
# Screenshots of every step go to RESULTS/main-road-*.png.
#
#   main-road-test.sh LUMOAPP CLOSE_HELPER RESULTS TEST_MAIN
LUMOAPP="$1" CLOSE_HELPER="$2" RESULTS="$3" TEST_MAIN="$4"
source "$(dirname "$0")/lumoapp-test-lib.sh"

lumo_require_tools jackd jack_wait jack_lsp jack_connect jack_metro sox soxi xclip \
  xdotool xprop xwininfo import convert iconv
[ -n "${DISPLAY:-}" ] || lumo_fail "no DISPLAY: run under an X server"
export QT_QPA_PLATFORM=xcb
lumo_sanitizer_environment
lumo_new_home
lumo_seed_settings_store

rate=44100
file_seconds=4
lumo_start_with_document main-road "$file_seconds"
main="$LUMO_MAIN"
document="$LUMO_DOCUMENT"
shot="$LUMO_WORK/screen.png"

# --- what the screen shows ---------------------------------------------

lumo_take_screen() { import -window root "$shot" 2>/dev/null || lumo_fail "could not capture the screen"; }

# The pixels of one row (or column) of the last capture as "x r g b" lines,
# x counted along the line.
screen_line() {
  local geometry="$1"
  convert "$shot" -crop "$geometry" +repage -depth 8 txt:- 2>/dev/null \
    | awk -F'[,:() ]+' 'NR > 1 { n = ($1 > $2 ? $1 : $2); print n, $3, $4, $5 }'
}

# The waveform's fill, a full-scale sine drawn solid: light violet.
is_fill='$4 > 200 && $2 > 110 && $2 < 200 && $3 > 110 && $3 < 200 && $4 - $2 > 50'

# The first and last x of the longest run of fill in screen row y ("" when
# there is none of at least 100 pixels). Gaps of a few pixels (the time
# cursor's line, a selection edge) do not end a run.
fill_run_in_row() {
  screen_line "1280x1+0+$1" | awk "
    ($is_fill) { if (!in_run || \$1 - last > 5) { if (in_run && last - start > best) { best = last - start; a = start; b = last }; start = \$1 }
                   in_run = 1; last = \$1 }
    END { if (in_run && last - start > best) { best = last - start; a = start; b = last }
          if (best >= 100) print a, b }"
}

# The share (in per cent) of fill among the pixels of screen row y between
# its first and its last pixel of fill.
fill_share_in_row() {
  screen_line "1280x1+0+$1" | awk "($is_fill) { if (!n) first = \$1; last = \$1; n++ }
    END { printf \"%d\\n\", n ? 100 * n / (last - first + 1) : 0 }"
}

# The runs of fill rows down screen column x, as "top bottom" lines; gaps
# of a few pixels (a grid line) do not end a run.
fill_runs_in_column() {
  screen_line "1x1024+$1+0" | awk "
    ($is_fill) { if (in_run && \$1 - last > 5) { if (last - start >= 8) print start, last; in_run = 0 }
                 if (!in_run) start = \$1
                 in_run = 1; last = \$1 }
    END { if (in_run && last - start >= 8) print start, last }"
}

# Where the views stand on the screen, from the waveform's fill (the sound is
# a full-scale sine, so the waveform view and the timeline are solid from the
# first frame to the last): WAVE_TOP/WAVE_BOTTOM, the waveform view's rows
# (the first run down the column), STRIP_TOP/STRIP_BOTTOM the timeline's
# (the last run), VIEW_LEFT/VIEW_RIGHT the columns of the sound in the
# waveform view. Waits at most seconds for both views, each at least 100
# pixels wide; fails with a screenshot to RESULTS/name.
locate_views() {
  local seconds="$1" name="$2" deadline=$((SECONDS + $1)) runs run column
  while :; do
    lumo_take_screen
    # A column away from the time cursor's line.
    for column in 500 700 900; do
      runs="$(fill_runs_in_column $column)"
      [ "$(echo "$runs" | grep -c .)" -ge 2 ] && break
    done
    if [ "$(echo "$runs" | grep -c .)" -ge 2 ]; then
      read -r WAVE_TOP WAVE_BOTTOM < <(echo "$runs" | head -n1)
      read -r STRIP_TOP STRIP_BOTTOM < <(echo "$runs" | tail -n1)
      run="$(fill_run_in_row $(((WAVE_TOP + WAVE_BOTTOM) / 2)))"
      if [ -n "$run" ]; then
        read -r VIEW_LEFT VIEW_RIGHT <<<"$run"
        return 0
      fi
    fi
    if [ $SECONDS -ge $deadline ]; then
      lumo_screenshot "$name"
      lumo_show_output
      lumo_fail "the waveform view and the timeline not found drawn within $seconds s (column runs: $runs)"
    fi
    sleep 0.5
  done
}

# --- menus, dialogs and the clipboard -----------------------------------

# Whether a drop-down or pop-up menu of the program is on the screen.
menu_shown() {
  local id
  for id in $(xdotool search --onlyvisible --pid "$LUMO_PID" 2>/dev/null); do
    xprop -id "$id" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q '_MENU' && return 0
  done
  return 1
}

wait_menu() {
  local want="$1" deadline=$((SECONDS + 20))
  while :; do
    if [ "$want" = shown ]; then menu_shown && return 0; else menu_shown || return 0; fi
    [ $SECONDS -ge $deadline ] && { lumo_screenshot main-road-menu.png; lumo_fail "a menu not $want within 20 s"; }
    sleep 0.1
  done
}

# A command of the main window's menu bar: alt+letter opens the menu, the
# item's letter runs it. Each key waits for the menu it goes to.
menu_command() {
  lumo_keys_to "$main" "$1"
  wait_menu shown
  xdotool key --clearmodifiers "$2"
  wait_menu gone
}

clipboard_text() { xclip -o -selection clipboard 2>/dev/null; }

# The text of the focused field, copied with Ctrl+A, Ctrl+C (the clipboard
# is emptied first, so an old text cannot pass).
copy_focused_field() {
  local text deadline=$((SECONDS + 10))
  printf '' | xclip -selection clipboard
  xdotool key --clearmodifiers ctrl+a ctrl+c
  while :; do
    text="$(clipboard_text)"
    [ -n "$text" ] && { echo "$text"; return 0; }
    [ $SECONDS -ge $deadline ] && lumo_fail "nothing copied from the focused field"
    sleep 0.1
  done
}

# "00h00m01s.998" as seconds.
field_seconds() {
  echo "$1" | sed -nE 's/^([0-9]+)h([0-9]+)m([0-9]+)s\.([0-9]+)$/\1 \2 \3 \4/p' \
    | awk '{ printf "%.3f\n", $1 * 3600 + $2 * 60 + $3 + $4 / 1000 }'
}

# The selection as "start end" in seconds, read from the "Set Selection"
# dialog (Edit > Set selection...): its Start field has the focus when it
# opens, the End field is clicked. Cancelled, which keeps the selection.
read_selection() {
  local name="$1" dialog start end X Y WIDTH HEIGHT SCREEN WINDOW
  menu_command alt+e s
  dialog="$(lumo_find_dialog "Set Selection" 20)"
  [ -n "$dialog" ] || { lumo_screenshot "$name"; lumo_fail "no \"Set Selection\" dialog"; }
  # Only the screenshot waits here, for the dialog's first paint; the fields
  # are read by polling below.
  sleep 0.3
  lumo_screenshot "$name" >&2
  xdotool windowfocus --sync "$dialog" 2>/dev/null
  start="$(copy_focused_field)"
  eval "$(xdotool getwindowgeometry --shell "$dialog")"
  xdotool mousemove $((X + WIDTH * 63 / 100)) $((Y + HEIGHT * 40 / 100)) click 1
  # The click moves the focus to the End field once the dialog has handled
  # it; until then the copy is the Start field's text again (a selection
  # always has two different ends).
  local deadline=$((SECONDS + 10))
  end="$(copy_focused_field)"
  while [ "$end" = "$start" ]; do
    [ $SECONDS -ge $deadline ] && { lumo_screenshot "$name" >&2; lumo_fail "a click on the End field left the focus in the Start field"; }
    sleep 0.1
    end="$(copy_focused_field)"
  done
  xdotool key --clearmodifiers Escape
  lumo_wait_unmapped "$dialog" 10 "the \"Set Selection\" dialog"
  echo "$(field_seconds "$start") $(field_seconds "$end")"
}

# Whether |a - b| <= tolerance.
near() { awk -v a="$1" -v b="$2" -v t="$3" 'BEGIN { d = a - b; if (d < 0) d = -d; exit !(d <= t) }'; }

# The window title of the main window.
main_title() { xdotool getwindowname "$main" 2>/dev/null; }

wait_main_title() {
  local pattern="$1" seconds="$2" name="$3" deadline=$((SECONDS + $2))
  until main_title | grep -qE -- "$pattern"; do
    if [ $SECONDS -ge $deadline ]; then
      lumo_screenshot "$name"
      lumo_show_output
      lumo_fail "the main window's title \"$(main_title)\" does not match \"$pattern\" after $seconds s"
    fi
    sleep 0.2
  done
}

# Ctrl+S, and waits until the file's frame count is frames (± tolerance)
# and the title has lost its "*".
save_and_expect_frames() {
  local file="$1" frames="$2" tolerance="$3" name="$4" got deadline
  lumo_keys_to "$main" ctrl+s
  deadline=$((SECONDS + 30))
  while :; do
    got="$(soxi -s "$file" 2>/dev/null)"
    if [ -n "$got" ] && near "$got" "$frames" "$tolerance" && ! main_title | grep -q '\*'; then
      lumo_note "saved $(basename "$file"): $got frames"
      return 0
    fi
    if [ $SECONDS -ge $deadline ]; then
      lumo_screenshot "$name"
      lumo_show_output
      lumo_fail "after Ctrl+S $(basename "$file") has ${got:-no} frames, not $frames ± $tolerance (title \"$(main_title)\")"
    fi
    sleep 0.3
  done
}

# A drag with Ctrl held from x1 to x2 along row y, in steps as a hand moves:
# its sleeps are the hand's pace (a press, moves 30 ms apart, a rest before
# the release), which is what the views' drag handling is to meet.
ctrl_drag() {
  local x1="$1" x2="$2" y="$3" x step
  xdotool mousemove "$x1" "$y"
  sleep 0.2
  xdotool keydown ctrl
  xdotool mousedown 1
  step=$(((x2 - x1) / 12))
  for x in $(seq $((x1 + step)) "$step" "$x2") "$x2"; do
    xdotool mousemove "$x" "$y"
    sleep 0.03
  done
  sleep 0.2
  xdotool mouseup 1
  xdotool keyup ctrl
  sleep 0.5
}

# --- the tone client ----------------------------------------------------

# A tone client: 440 Hz at half of full scale, 990 ms of every second.
jack_metro -n tone -f 440 -A 0.5 -D 990 -a 1 -d 1 -b 60 >"$LUMO_WORK/tone.log" 2>&1 &
tone_pid=$!
stop_tone() { kill -TERM "$tone_pid" 2>/dev/null; wait "$tone_pid" 2>/dev/null; }
lumo_cleanup_hooks=(stop_tone "${lumo_cleanup_hooks[@]}")

# The program's input ports (its level meter runs between takes) as JACK
# lists them, one a line.
program_inputs() { jack_lsp 2>/dev/null | grep '^PortAudio:in_' || true; }
deadline=$((SECONDS + 30))
until [ -n "$(program_inputs)" ] && jack_lsp 2>/dev/null | grep -qx 'tone:60_bpm'; do
  [ $SECONDS -ge $deadline ] && { lumo_show_output; lumo_fail "no input ports of the program or no tone client in JACK: $(jack_lsp 2>&1 | tr '\n' ' ')"; }
  sleep 0.2
done
# The user connects the tone to the program's inputs once, at the start, as
# in a patch bay; the connections are to stay through saves and takes.
for port in $(program_inputs); do
  jack_connect tone:60_bpm "$port" || lumo_fail "could not connect the tone to $port"
done
lumo_note "tone connected to $(program_inputs | tr '\n' ' ')"

# --- the whole sound ------------------------------------------------------

# A larger window: more columns a second.
xdotool windowsize "$main" 1280 1000
lumo_note "the waveform view"
menu_command alt+v w
menu_command alt+v y
locate_views 60 main-road-no-views.png
lumo_screenshot main-road-opened.png
lumo_note "views: waveform rows $WAVE_TOP-$WAVE_BOTTOM, timeline rows $STRIP_TOP-$STRIP_BOTTOM, sound columns $VIEW_LEFT-$VIEW_RIGHT"

# Zoomed out fully, the visible range is the whole file.
menu_command alt+e v
read -r start end < <(read_selection main-road-zoomed-out.png)
near "$start" 0 0.001 && near "$end" "$file_seconds" 0.01 ||
  lumo_fail "after \"Zoom out fully\" the visible range is $start-$end s, not 0-$file_seconds s"
lumo_note "visible range after \"Zoom out fully\": $start-$end s"

# --- a drag selects, Ctrl+X cuts exactly that -----------------------------

# The screen column nearest to second t of a view whose columns VIEW_LEFT to
# VIEW_RIGHT show the whole sound of seconds s.
column_at() {
  awk -v t="$1" -v s="$2" -v l="$VIEW_LEFT" -v r="$VIEW_RIGHT" 'BEGIN { printf "%d\n", l + t * (r - l + 1) / s + 0.5 }'
}

# Drags from 1.0 s to 2.0 s at row y of a view showing the whole document,
# checks the selection, cuts it, saves and checks the file's length. The
# view's columns are those of the sound (zoomed out fully); its seconds are
# the document's own, which after a cut are no longer a whole number.
drag_select_and_cut() {
  local view="$1" y="$2" seconds columns column_s x1 x2 start end tolerance frames_before frames_cut
  seconds="$(awk -v f="$(soxi -s "$document")" -v r="$rate" 'BEGIN { printf "%.6f", f / r }')"
  columns=$((VIEW_RIGHT - VIEW_LEFT + 1))
  column_s="$(awk -v s="$seconds" -v c="$columns" 'BEGIN { printf "%.5f", s / c }')"
  x1="$(column_at 1 "$seconds")"
  x2="$(column_at 2 "$seconds")"
  lumo_note "drag in the $view from x $x1 to $x2 (row $y; $seconds s of sound, a column is $column_s s)"
  ctrl_drag "$x1" "$x2" "$y"
  lumo_screenshot "main-road-selected-in-$view.png"
  read -r start end < <(read_selection "main-road-selection-dialog-$view.png")
  lumo_note "selection after the drag in the $view: $start-$end s"
  # The pointer stands on a whole column, at most half a column from the
  # second it aims at; the drag then snaps each end to a multiple of 256
  # frames when one lies within a column (what the views draw the selection
  # at); and the field shows milliseconds.
  tolerance="$(awk -v c="$column_s" 'BEGIN { print 1.5 * c + 0.001 }')"
  near "$start" 1.0 "$tolerance" && near "$end" 2.0 "$tolerance" ||
    lumo_fail "a drag from 1.0 s to 2.0 s in the $view selected $start-$end s (a column and a half is $tolerance s)"
  frames_before="$(soxi -s "$document")"
  lumo_keys_to "$main" ctrl+x
  wait_main_title '\*' 20 "main-road-no-cut-$view.png"
  frames_cut="$(awk -v a="$start" -v b="$end" -v r="$rate" 'BEGIN { printf "%d", (b - a) * r + 0.5 }')"
  # The fields show milliseconds: the cut is known to 1 ms at each end.
  save_and_expect_frames "$document" $((frames_before - frames_cut)) $((rate * 2 / 1000)) "main-road-saved-$view.png"
}

drag_select_and_cut waveform $(((WAVE_TOP + WAVE_BOTTOM) / 2))

# The timeline still shows the sound after the cut.
menu_command alt+v y
# The views fit the shorter sound a moment after the cut (later on a loaded
# machine): measure them once three looks a second apart agree.
locate_views_settled() {
  local seconds="$1" name="$2" deadline=$((SECONDS + $1)) last="" now same=0
  while :; do
    locate_views "$seconds" "$name"
    now="$VIEW_LEFT $VIEW_RIGHT $(fill_run_in_row $(((STRIP_TOP + STRIP_BOTTOM) / 2)))"
    if [ "$now" = "$last" ]; then same=$((same + 1)); else same=0; fi
    [ $same -ge 2 ] && return 0
    last="$now"
    [ $SECONDS -ge $deadline ] && return 0
    sleep 1
  done
}
locate_views_settled 30 main-road-strip-blank-after-cut.png
lumo_screenshot main-road-after-cut.png
[ $((VIEW_RIGHT - VIEW_LEFT)) -gt 300 ] || lumo_fail "the views show only columns $VIEW_LEFT-$VIEW_RIGHT of the sound after the cut"
strip_run="$(fill_run_in_row $(((STRIP_TOP + STRIP_BOTTOM) / 2)))"
[ -n "$strip_run" ] || lumo_fail "the timeline is blank after the cut"
lumo_note "timeline after the cut: columns $strip_run"

# The spectrogram lies between the waveform view and the timeline; its
# middle row is dark (no sound at the frequency it shows there).
drag_select_and_cut spectrogram $(((WAVE_BOTTOM + STRIP_TOP) / 2))

# --- F12 -----------------------------------------------------------------

pictures="$HOME/Pictures"
lumo_note "F12"
lumo_keys_to "$main" F12
export_dialog="$(lumo_find_dialog "Export Screenshot" 30)"
if [ -z "$export_dialog" ]; then
  export_dialog="$(xdotool search --onlyvisible --name '^Export Screenshot$' 2>/dev/null | head -n1)"
fi
[ -n "$export_dialog" ] || { lumo_screenshot main-road-no-export-dialog.png; lumo_fail "F12 showed no \"Export Screenshot\" dialog"; }
# Only the screenshot waits, for the dialog's first paint.
sleep 0.5
lumo_screenshot main-road-export-dialog.png
xdotool windowfocus --sync "$export_dialog" 2>/dev/null
xdotool key --clearmodifiers Return
expect_export_report() {
  local picture="$1" name="$2" box
  box="$(lumo_find_dialog "Export Image" 30)"
  [ -n "$box" ] || { lumo_screenshot "$name"; lumo_show_output; lumo_fail "no \"Export Image\" report for $picture"; }
  # Only the screenshot waits, for the box's first paint.
  sleep 0.3
  lumo_screenshot "$name"
  [ -f "$picture" ] || lumo_fail "the export reported, but there is no $picture: $(ls "$pictures" 2>&1)"
  [ "$(identify -format '%m' "$picture" 2>/dev/null)" = PNG ] || lumo_fail "$picture is no PNG picture"
  xdotool windowfocus --sync "$box" 2>/dev/null
  xdotool key --clearmodifiers Return
  lumo_wait_unmapped "$box" 10 "the \"Export Image\" box"
}
expect_export_report "$pictures/main-road.png" main-road-export-report.png
# The options are complete now: F12 writes the next picture at once.
lumo_keys_to "$main" F12
expect_export_report "$pictures/main-road1.png" main-road-export-report-2.png
lumo_note "F12 wrote $(ls "$pictures" | tr '\n' ' ')"

# --- a take from a JACK client --------------------------------------------

# The frame count of a file and whether its first second carries the tone:
# sox's rough frequency (zero crossings) within 20 Hz of 440 and an RMS above 0.1.
expect_tone_at_start() {
  local file="$1" what="$2" stats rms frequency
  stats="$(sox "$file" -n remix 1 trim 0 1 stat 2>&1)"
  rms="$(echo "$stats" | sed -nE 's/^RMS +amplitude: +//p')"
  frequency="$(echo "$stats" | sed -nE 's/^Rough +frequency: +//p')"
  awk -v r="${rms:-0}" -v f="${frequency:-0}" 'BEGIN { exit !(r > 0.1 && f > 420 && f < 460) }' ||
    lumo_fail "the first second of $what is not the tone (RMS ${rms:-none}, rough frequency ${frequency:-none} Hz)"
  lumo_note "the first second of $what: RMS $rms, rough frequency $frequency Hz"
}

# Records for about seconds: R, then Space stops (the sleep is the take's
# length, time itself).
record_for() {
  lumo_keys_to "$main" r
  sleep "$1"
  lumo_keys_to "$main" space
}

lumo_note "a take"
record_for 3
# The take is a document of its own, modified: unsaved.
wait_main_title '^lumo.*\*' 30 main-road-take-not-modified.png
lumo_note "take: \"$(main_title)\""
menu_command alt+v y
locate_views 60 main-road-take-not-drawn.png
# The spectrogram shows the tone: a red band somewhere down its middle column.
spectrogram_column=$(((VIEW_LEFT + VIEW_RIGHT) / 2))
red_in_spectrogram() {
  screen_line "1x$((STRIP_TOP - WAVE_BOTTOM))+$spectrogram_column+$WAVE_BOTTOM" | awk '$2 > 200 && $3 < 90 && $4 < 90' | wc -l
}
deadline=$((SECONDS + 60))
until lumo_take_screen; [ "$(red_in_spectrogram)" -ge 3 ]; do
  [ $SECONDS -ge $deadline ] && { lumo_screenshot main-road-take-no-tone.png; lumo_fail "the take's spectrogram shows no tone in column $spectrogram_column"; }
  sleep 0.5
done
lumo_screenshot main-road-take.png

# Ctrl+Z takes the take back: the waveform view shows no sound any more;
# Ctrl+Y brings it back.
wave_row=$(((WAVE_TOP + WAVE_BOTTOM) / 2))
lumo_keys_to "$main" ctrl+z
deadline=$((SECONDS + 30))
while lumo_take_screen; [ -n "$(fill_run_in_row "$wave_row")" ]; do
  [ $SECONDS -ge $deadline ] && { lumo_screenshot main-road-take-not-undone.png; lumo_fail "Ctrl+Z did not take the take back"; }
  sleep 0.5
done
lumo_screenshot main-road-take-undone.png
lumo_keys_to "$main" ctrl+y
locate_views 30 main-road-take-not-redone.png

# Save As names the take; its first second is the tone.
take="$LUMO_WORK/docs/take.wav"
lumo_keys_to "$main" ctrl+shift+s
save_dialog="$(lumo_find_dialog "Save As" 30)"
[ -n "$save_dialog" ] || { lumo_screenshot main-road-no-save-dialog.png; lumo_fail "Ctrl+Shift+S showed no \"Save As\" dialog"; }
# Only the screenshot waits, for the dialog's first paint.
sleep 0.5
lumo_screenshot main-road-save-as.png
xdotool windowfocus --sync "$save_dialog" 2>/dev/null
xdotool key --clearmodifiers ctrl+a
xdotool type --delay 20 "$take"
xdotool key --clearmodifiers Return
wait_main_title '^take\.wav - ' 30 main-road-take-not-saved.png
take_frames="$(soxi -s "$take")"
[ "$take_frames" -ge $((rate * 2)) ] || lumo_fail "the take holds $take_frames frames, fewer than 2 s"
expect_tone_at_start "$take" "the take"

# R on the saved take appends to it and marks it modified; saved, the file
# is longer; Ctrl+Z takes the appended part back, and saved again the file
# is the take as it was.
lumo_note "R on the saved take"
record_for 2
wait_main_title '^take\.wav.*\*' 30 main-road-append-not-modified.png
lumo_screenshot main-road-appended.png
lumo_keys_to "$main" ctrl+s
deadline=$((SECONDS + 30))
until [ "$(soxi -s "$take")" -ge $((take_frames + rate)) ] && ! main_title | grep -q '\*'; do
  [ $SECONDS -ge $deadline ] && { lumo_screenshot main-road-append-not-saved.png; lumo_fail "the take saved after R holds $(soxi -s "$take") frames, not more than $take_frames + 1 s"; }
  sleep 0.3
done
lumo_note "appended and saved: $(soxi -s "$take") frames"
# The timeline shows the whole take, the appended part too, without gaps
# (the tone's short breaks between its beats are a pixel or two).
menu_command alt+v y
locate_views 30 main-road-append-not-drawn.png
deadline=$((SECONDS + 30))
strip_row=$((STRIP_TOP + (STRIP_BOTTOM - STRIP_TOP) / 3))
until lumo_take_screen; [ "$(fill_share_in_row "$strip_row")" -ge 97 ]; do
  if [ $SECONDS -ge $deadline ]; then
    lumo_screenshot main-road-append-strip-gaps.png
    lumo_fail "the timeline shows only $(fill_share_in_row "$strip_row") % of the appended take's columns in row $strip_row"
  fi
  sleep 0.5
done
lumo_screenshot main-road-appended-saved.png
lumo_keys_to "$main" ctrl+z
wait_main_title '^take\.wav.*\*' 30 main-road-append-not-undone.png
save_and_expect_frames "$take" "$take_frames" 0 main-road-append-undo-not-saved.png
expect_tone_at_start "$take" "the take after the undo"
lumo_screenshot main-road-append-undone.png

lumo_close_and_expect_clean_exit $LUMO_WINDOWS
lumo_note "passed"
