#!/usr/bin/env bash
# lumoapp starts, shows its main window, and ends in order when the window
# is closed the way a window manager closes it; a second start in the same
# home keeps what the first one saved.
#
#   startup-test.sh LUMOAPP CLOSE_HELPER RESULTS TEST_MAIN [--jack]
#
# With --jack a JACK server (dummy back end) runs for the whole test, so the
# program's audio devices meet a live server at start-up and shut-down.
# Runs on the X server of its caller (xcb).
LUMOAPP="$1" CLOSE_HELPER="$2" RESULTS="$3" TEST_MAIN="$4"
with_jack="${5:-}"
source "$(dirname "$0")/lumoapp-test-lib.sh"

lumo_require_tools xdotool xprop xwininfo import convert iconv
[ -n "${DISPLAY:-}" ] || lumo_fail "no DISPLAY: run under an X server"
export QT_QPA_PLATFORM=xcb
lumo_sanitizer_environment
lumo_new_home
shot=startup.png

if [ "$with_jack" = --jack ]; then
  lumo_require_tools jackd jack_wait
  shot=startup-jack.png
  lumo_start_jack_server "lumoapp-test-$$"
  jack_name="$LUMO_JACK_NAME" jack_pid="$LUMO_JACK_PID"
  # The server is a playback device: no box may come at start-up.
  LUMO_ALLOWED_START_MESSAGES=()
  lumo_note "JACK server $jack_name (pid $jack_pid)"
fi

# The start-up milestones, in the order the program reaches them.
milestones=(
  "initialized AppEngine"
  "mainView was shown"
  "completed initialization"
)

# First start: fresh home, no user settings yet.
lumo_start
windows="$(lumo_wait_main_window 120 "${shot%.png}-message.png")" || exit 1
lumo_wait_log_lines 30 "${milestones[@]}"
order="$(lumo_log_messages | grep -nxF -e "${milestones[0]}" -e "${milestones[1]}" -e "${milestones[2]}" | cut -d: -f2- | tr '\n' '|')"
[ "$order" = "${milestones[0]}|${milestones[1]}|${milestones[2]}|" ] \
  || lumo_fail "milestones out of order or repeated: $order"
# The first start asks for a layout; Escape closes the dialog and applies
# nothing.
welcome="$(lumo_find_dialog "$LUMO_TITLE" 60)"
[ -n "$welcome" ] || { lumo_show_output; lumo_fail "no welcome dialog on the first start"; }
lumo_wait_welcome_drawn "$welcome" 30 "${shot%.png}-welcome-not-drawn.png"
lumo_screenshot "${shot%.png}-welcome.png"
lumo_keys_to "$welcome" Escape
lumo_wait_unmapped "$welcome" 60 "the welcome dialog"
# The shown signal listens from the first show on.
[ -S "$XDG_RUNTIME_DIR/BE9CD044-439E-4c84-9BEE-357BC9726D85" ] \
  || lumo_fail "no shown-signal socket in the runtime folder"
lumo_wait_main_window_drawn "$windows" 120 "${shot%.png}-not-drawn.png"
lumo_wait_screen_still 60 "${shot%.png}-not-still.png" "the start"
lumo_screenshot "$shot"
# The instance locks name the process, the program and the host: the
# user's own, as every file of the program is (they go with the process).
locks="$(find "$HOME" "${XDG_CACHE_HOME:-$HOME/.cache}" "${XDG_RUNTIME_DIR:-/nonexistent}" -name '*.lock' -type f 2>/dev/null | sort -u)"
[ -n "$locks" ] || lumo_fail "no lock files of the running program found"
while IFS= read -r lock; do
  mode="$(stat -c %a "$lock")"
  [ "$mode" = 600 ] || lumo_fail "the lock $lock has mode $mode, not 600"
done <<<"$locks"
lumo_note "$(echo "$locks" | wc -l) lock files, each 600"
lumo_close_and_expect_clean_exit $windows
lumo_note "first run ended with 0"

settings="$(lumo_settings_path)"
[ -f "$settings" ] || lumo_fail "no UserSettings.tn after the first run"
tag="$(lumo_settings_tag)" || exit 1
[[ "$tag" =~ $LUMO_UUID_PATTERN ]] || lumo_fail "the settings tag is not a UUID: \"$tag\""
conf="$(lumo_conf_path)"
[ -f "$conf" ] || lumo_fail "no $conf"
language="$(lumo_conf_value "$conf" application language)"
[ "$language" = 0 ] || lumo_fail "application/language is \"$language\", not 0"
# The log is the user's own: nobody else may read it.
mode="$(stat -c %a "$(lumo_log_path)")"
[ "$mode" = 600 ] || lumo_fail "the log has mode $mode, not 600"
# So are the settings store (recent files, last folders) and its folder.
mode="$(stat -c %a "$conf")"
[ "$mode" = 600 ] || lumo_fail "$conf has mode $mode, not 600"
mode="$(stat -c %a "$(dirname "$conf")")"
[ "$mode" = 700 ] || lumo_fail "$(dirname "$conf") has mode $mode, not 700"
qt_conf="$XDG_CONFIG_HOME/QtProject.conf"
if [ -f "$qt_conf" ]; then
  mode="$(stat -c %a "$qt_conf")"
  [ "$mode" = 600 ] || lumo_fail "$qt_conf has mode $mode, not 600"
fi

# Second start: the saved settings are read back and the tag is kept.
lumo_start
windows="$(lumo_wait_main_window 120 "${shot%.png}-message.png")" || exit 1
lumo_wait_log_lines 30 "${milestones[@]}"
lumo_wait_main_window_drawn "$windows" 120 "${shot%.png}-not-drawn.png"
lumo_close_and_expect_clean_exit $windows
second_tag="$(lumo_settings_tag)" || exit 1
[ "$second_tag" = "$tag" ] || lumo_fail "the second run changed the tag from $tag to $second_tag"
language="$(lumo_conf_value "$conf" application language)"
[ "$language" = 0 ] || lumo_fail "after the second run application/language is \"$language\", not 0"

if [ "$with_jack" = --jack ]; then
  kill -0 "$jack_pid" 2>/dev/null || lumo_fail "the JACK server ended while the program ran"
  # The program saw the server: its device list names an output device.
  outputs="$(lumo_log_lines | sed -n '/^Output Devices:$/,/^Midiout Devices:$/p' | sed '1d;$d')"
  [ -n "$outputs" ] || lumo_fail "the log lists no output device with the JACK server running"
  lumo_note "output devices: $(echo $outputs)"
fi
echo "PASS: lumoapp started, showed \"$LUMO_TITLE\", ended with 0 twice; tag $tag kept"
