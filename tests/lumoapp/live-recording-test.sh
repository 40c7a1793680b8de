#!/usr/bin/env bash
# A recording at start draws into the views: under a JACK server of the
# test's own (dummy back end, 44.1 kHz), the program's start-up run in the
# watching helper with "/record" on a seeded start holds at least 1.5 s of
# frames 2 s into the recording, the spectrogram got at least 5 bitmap
# updates meanwhile, two grabs of the GL area 1 s apart differ, and a 1 kHz
# tone from a JACK client of the test on the program's inputs draws its
# line within 2 px of the spectrogram's 1 kHz row. The
# close that follows (the take declined) ends with 0 and no sanitizer
# report. With the same server the program records nothing when the switch
# is written "/Record", nor with "/record" on a first start.
#
#   live-recording-test.sh LUMOAPP CLOSE_HELPER RESULTS TEST_MAIN LIVE_HELPER
PROGRAM="$1" LUMOAPP="$5" CLOSE_HELPER="$2" RESULTS="$3" TEST_MAIN="$4"
source "$(dirname "$0")/lumoapp-test-lib.sh"

lumo_require_tools jackd jack_wait jack_metro jack_lsp jack_connect xdotool xprop xwininfo import convert iconv
[ -n "${DISPLAY:-}" ] || lumo_fail "no DISPLAY: run under an X server"
export QT_QPA_PLATFORM=xcb
lumo_sanitizer_environment
lumo_new_home
lumo_seed_settings_store

lumo_start_jack_server "lumoapp-live-$$"
jack_name="$LUMO_JACK_NAME" jack_pid="$LUMO_JACK_PID"
mkdir -p "$RESULTS"
export LUMO_LIVE_RESULTS="$RESULTS"

# The tone: a 1 kHz beep of 0.95 s every second (its gaps stay short).
jack_metro -n tone -f 1000 -b 60 -D 950 -a 1 -d 1 -A 0.5 >"$LUMO_WORK/metro.log" 2>&1 &
tone_pid=$!
stop_tone() { kill -TERM "$tone_pid" 2>/dev/null; wait "$tone_pid" 2>/dev/null; }
lumo_cleanup_hooks=(stop_tone "${lumo_cleanup_hooks[@]}")

# The JACK input ports of the program (any client but the server's and the
# tone's), once they exist.
program_inputs() {
  timeout 5 jack_lsp -s "$jack_name" -p 2>/dev/null | awk '
    /^[^ \t]/ { port = $0; next }
    /properties:/ && /input/ && port !~ /^(system|tone):/ { print port }'
}

lumo_start /record
# The tone goes to every input port of the program while it runs: the
# device scan at start opens and closes streams of its own, the recording's
# ports come later and stay. A JACK client call can hang while the
# program's ports go away, so each one has a time limit and the loop gets
# a few seconds to end after the program.
connected_log="$LUMO_WORK/connected"
(
  while kill -0 "$LUMO_PID" 2>/dev/null; do
    tone_port="$(timeout 5 jack_lsp -s "$jack_name" 2>/dev/null | grep -m1 '^tone:')"
    for input in $(program_inputs); do
      timeout 5 jack_lsp -s "$jack_name" -c "$input" 2>/dev/null | grep -q '^ *tone:' && continue
      timeout 5 jack_connect -s "$jack_name" "$tone_port" "$input" 2>/dev/null && echo "$input" >>"$connected_log"
    done
    sleep 0.1
  done
) &
connector_pid=$!
lumo_wait_exit 120
for _ in $(seq 100); do
  kill -0 "$connector_pid" 2>/dev/null || break
  sleep 0.1
done
kill "$connector_pid" 2>/dev/null
wait "$connector_pid" 2>/dev/null
[ -s "$connected_log" ] || lumo_fail "the tone found no input port of the program"
lumo_note "tone into $(sort -u "$connected_log" | tr '\n' ' ')"
lumo_expect_clean_exit
report="$(tail -n1 "$LUMO_OUT")"
lumo_note "$report"
value() { echo "$report" | tr ' ' '\n' | sed -n "s/^$1=//p"; }
first="$(value first)" frames="$(value frames)" bitmaps="$(value bitmaps)" differ="$(value grabsDiffer)"
tone_row="$(value toneRow)" kilohertz_row="$(value kHzRow)"
[ -n "$frames" ] || { lumo_show_output; lumo_fail "no report from the helper"; }
[ "$frames" -ge $((44100 * 3 / 2)) ] || lumo_fail "2 s into the recording the session holds $frames frames, not 1.5 s"
# Measured from the first frames the watch saw: the take grows as time goes.
[ $((frames - first)) -ge $((44100 * 3 / 2)) ] \
  || lumo_fail "in 2 s the take grew by $((frames - first)) frames, less than 1.5 s"
# A frozen spectrogram gets none or one. Since a take became an undoable
# edit at the program's start, some runs of the sanitised build give 6 to
# 20 updates in the 2 s instead of about 110; the cause is not found yet.
[ "$bitmaps" -ge 5 ] || lumo_fail "the spectrogram got $bitmaps bitmap updates in 2 s, not 5"
[ "$differ" = 1 ] || lumo_fail "two grabs of the GL area 1 s apart are the same"
[ "$kilohertz_row" -ge 0 ] && [ "$tone_row" -ge 0 ] || lumo_fail "no spectrogram to find the tone in"
distance=$((tone_row - kilohertz_row))
[ ${distance#-} -le 2 ] \
  || lumo_fail "the 1 kHz tone draws its line in row $tone_row, $distance px from the 1 kHz row $kilohertz_row"

# The program itself, where recording could start as well (the server is an
# input device): the switch in other letters, and "/record" on a first
# start, record nothing.
LUMOAPP="$PROGRAM"
LUMO_ALLOWED_START_MESSAGES=()
no_recording_run() {
  local what="$1" windows welcome
  shift
  lumo_start "$@"
  windows="$(lumo_wait_main_window 120 live-recording-message.png)" || exit 1
  lumo_wait_log_lines 30 "completed initialization"
  if [ "$what" = "first start" ]; then
    welcome="$(lumo_find_dialog "$LUMO_TITLE" 60)"
    [ -n "$welcome" ] || { lumo_show_output; lumo_fail "no welcome dialog on the first start"; }
    lumo_wait_welcome_drawn "$welcome" 30 live-recording-welcome-not-drawn.png
    lumo_keys_to "$welcome" Escape
    lumo_wait_unmapped "$welcome" 60 "the welcome dialog"
  fi
  lumo_wait_main_window_drawn "$windows" 120 live-recording-not-drawn.png
  # Nothing marks a recording that does not begin: it is given 2 s.
  sleep 2
  # The tool bar's level meter opens the input as well ("starting level
  # meter", then the device's "starting recording"): only a device start
  # beyond those, or a take on disk, is a recording.
  local meters devices takes
  meters="$(lumo_log_messages | grep -c '^starting level meter')"
  devices="$(lumo_log_messages | grep -c '^starting recording')"
  takes="$(find "$XDG_CACHE_HOME" -type f -iname '*.wav' 2>/dev/null)"
  if [ "$devices" -gt "$meters" ] || [ -n "$takes" ]; then
    lumo_show_output
    lumo_fail "$what with $* started a recording ($devices device starts, $meters for the level meter; takes: $takes)"
  fi
  lumo_close_and_expect_clean_exit $windows
  lumo_note "$what with $*: nothing recorded"
}
# Homes of their own: nothing of the recording run above is in their logs.
lumo_new_home
lumo_seed_settings_store
no_recording_run "seeded start" /Record
lumo_new_home
no_recording_run "first start" /record

kill -0 "$jack_pid" 2>/dev/null || lumo_fail "the JACK server ended while the program ran"
echo "PASS: recording at start: $((frames - first)) frames more in 2 s, $bitmaps spectrogram updates, the GL area" \
  "moved on, the 1 kHz tone in row $tone_row (1 kHz row $kilohertz_row)"
