#!/usr/bin/env bash
# Idle with a document open does not wear the program down: under a JACK
# server of the test's own (dummy back end, 44.1 kHz), with a sound file
# made here opened by the recent-file list, the program is left alone for
# LUMO_IDLE_SECONDS (900, a quarter of an hour). Meanwhile a watchdog asks
# the GUI thread every 5 s for an answer (a connection to the shown
# signal's local server, which only the GUI thread's event loop closes);
# none may take over 5 s (the machine runs other tests beside this one).
# After the idle time Ctrl+O shows the "Open Audio File" dialog within 2 s
# (Escape closes it), and SIGTERM ends the program within 5 s with exit
# value 0 and no sanitizer report. The idle time does not fill the log
# (at most a few device-change lines, a bounded growth) nor standard error.
# Screenshots of the start and the end of the idle time go to RESULTS.
#
#   idle-test.sh LUMOAPP CLOSE_HELPER RESULTS TEST_MAIN
LUMOAPP="$1" CLOSE_HELPER="$2" RESULTS="$3" TEST_MAIN="$4"
source "$(dirname "$0")/lumoapp-test-lib.sh"

lumo_require_tools jackd jack_wait sox python3 xdotool xprop xwininfo import convert iconv
[ -n "${DISPLAY:-}" ] || lumo_fail "no DISPLAY: run under an X server"
export QT_QPA_PLATFORM=xcb
idle_seconds="${LUMO_IDLE_SECONDS:-900}"
# The longest a probe may wait, and the longest answer that passes.
probe_limit_s=30
longest_allowed_ms=5000
# Bounds of what the idle time may add to the log and standard error: an
# idle program writes next to nothing; a loop that writes a line every few
# seconds passes them within minutes.
log_growth_allowed=16384
stderr_allowed=16384
device_changes_allowed=3
lumo_sanitizer_environment
lumo_new_home
lumo_seed_settings_store
lumo_start_with_document idle 20
main="$LUMO_MAIN"
lumo_wait_screen_still 60 idle-not-still.png "the document's open"
lumo_screenshot idle-start.png

# What the idle time adds is measured from here.
log="$(lumo_log_path)"
log_at_start=$(stat -c %s "$log")
changes_at_start=$(lumo_device_change_lines)
stderr_at_start=$(stat -c %s "$LUMO_ERR")
cpu_ticks() { awk '{print $14 + $15}' "/proc/$LUMO_PID/stat"; }
ticks_at_start=$(cpu_ticks)

probes="$LUMO_WORK/probes"
lumo_start_gui_watchdog "$probes" 5 "$probe_limit_s"
lumo_note "idle for $idle_seconds s"
begin=$SECONDS
while [ $((SECONDS - begin)) -lt "$idle_seconds" ]; do
  # The idle time itself, looked at every 5 s.
  sleep 5
  lumo_expect_running_and_answering "$probes" "$probe_limit_s" idle "the idle time" $((SECONDS - begin))
done
lumo_stop_gui_watchdog
lumo_screenshot idle-end.png
read -r probe_count longest slow timeouts errors < <(lumo_gui_watchdog_figures "$probes" $((probe_limit_s * 1000)))
log_growth=$(( $(stat -c %s "$log") - log_at_start ))
changes=$(( $(lumo_device_change_lines) - changes_at_start ))
stderr_growth=$(( $(stat -c %s "$LUMO_ERR") - stderr_at_start ))
cpu_seconds=$(( ($(cpu_ticks) - ticks_at_start) / $(getconf CLK_TCK) ))
figures="$probe_count probes, longest answer $longest ms, $slow over 2 s; log +$log_growth bytes,"
figures+=" $changes device-change lines; standard error +$stderr_growth bytes; $cpu_seconds s CPU"
lumo_note "after $idle_seconds s idle: $figures"
[ "$probe_count" -ge $((idle_seconds / 10)) ] || lumo_fail "the watchdog made only $probe_count probes"
if [ "$errors" -gt 0 ]; then
  grep -m3 ' error:' "$probes" >&2
  lumo_fail "$errors probes found the program's local server gone"
fi
[ "$longest" -le "$longest_allowed_ms" ] || lumo_fail "the GUI thread once took $longest ms to answer"
if [ "$changes" -gt "$device_changes_allowed" ] || [ "$log_growth" -gt "$log_growth_allowed" ]; then
  lumo_log_lines | tail -n 20 >&2
  lumo_fail "the idle time flooded the log: +$log_growth bytes, $changes device-change lines"
fi
if [ "$stderr_growth" -gt "$stderr_allowed" ]; then
  tail -c 2000 "$LUMO_ERR" >&2
  lumo_fail "the idle time wrote $stderr_growth bytes to standard error"
fi

# The program still takes commands: the open dialog within 2 s of Ctrl+O.
lumo_keys_to "$main" ctrl+o
shown_from=$(lumo_now_ms)
if ! lumo_wait_title "^Open Audio File\$" 2; then
  lumo_screenshot idle-no-open-dialog.png
  lumo_dump_stacks idle-no-open-dialog-stacks.txt
  lumo_fail "no \"Open Audio File\" dialog within 2 s of Ctrl+O after the idle time"
fi
lumo_note "the open dialog came $(( $(lumo_now_ms) - shown_from )) ms after Ctrl+O"
dialog="$(lumo_find_dialog "Open Audio File" 5)"
[ -n "$dialog" ] || lumo_fail "the \"Open Audio File\" window is no dialog of the main window"
lumo_wait_window_drawn "$dialog" 30 idle-open-dialog.png "the open dialog"
lumo_screenshot idle-open-dialog.png
lumo_keys_to "$dialog" Escape
lumo_wait_unmapped "$dialog" 10 "the open dialog"

# SIGTERM ends it at once, as after a short run.
kill -TERM "$LUMO_PID" || lumo_fail "could not send SIGTERM"
lumo_wait_exit 5
lumo_expect_clean_exit 0
kill -0 "$LUMO_JACK_PID" 2>/dev/null || lumo_fail "the JACK server ended while the program ran"
echo "PASS: $idle_seconds s idle with a document open: $figures; the open dialog came, SIGTERM ended it"
