#!/usr/bin/env bash
# A "UserSettings.tn" that does not load is kept under its "broken" name byte
# for byte, the start shows one box of normal size that says so, and the
# settings written at exit go beside the kept file; the reason is one line
# of the log. Each start keeps the log of the run before as "<log>.1".
#
#   broken-settings-test.sh LUMOAPP CLOSE_HELPER RESULTS TEST_MAIN
LUMOAPP="$1" CLOSE_HELPER="$2" RESULTS="$3" TEST_MAIN="$4"
source "$(dirname "$0")/lumoapp-test-lib.sh"

lumo_require_tools xdotool xprop xwininfo import convert iconv cmp
[ -n "${DISPLAY:-}" ] || lumo_fail "no DISPLAY: run under an X server"
export QT_QPA_PLATFORM=xcb
lumo_sanitizer_environment
lumo_new_home
# Not a first start: no welcome dialog stands between a run and its close.
lumo_seed_settings_store

settings="$(lumo_settings_path)"
log="$(lumo_log_path)"

# The kept copies of the settings file, one name a line.
broken_copies() {
  find "$(lumo_data_folder)" -maxdepth 1 -name 'UserSettings.tn.broken-*' -printf '%f\n' | sort
}

# Until the main window shows (or the program's own start-up message box,
# which lumo_wait_main_window answers), no further "ERROR" box may come.
expect_no_second_box() {
  local deadline=$((SECONDS + 120))
  while [ -z "$(lumo_main_window_ids)" ]; do
    [ -n "$(xdotool search --onlyvisible --name '^ERROR$' 2>/dev/null)" ] \
      && { lumo_screenshot "broken-settings-$1-second-box.png"; lumo_fail "$1: a second box at start-up"; }
    [ -n "$(xdotool search --onlyvisible --name '^Application message$' 2>/dev/null)" ] && return 0
    kill -0 "$LUMO_PID" 2>/dev/null || { lumo_show_output; lumo_fail "$1: lumoapp ended at start-up"; }
    [ $SECONDS -ge $deadline ] && { lumo_show_output; lumo_fail "$1: no main window within 120 s"; }
    sleep 0.2
  done
}

# A run that reads what lies in UserSettings.tn and ends in order.
run_to_close() {
  local windows
  windows="$(lumo_wait_main_window 120 "broken-settings-$1-message.png")" || exit 1
  lumo_wait_log_lines 30 "completed initialization"
  lumo_wait_main_window_drawn "$windows" 120 "broken-settings-$1-not-drawn.png"
  lumo_close_and_expect_clean_exit $windows
}

# A first run writes the valid settings file the cut one is made of.
lumo_start
run_to_close valid
[ -f "$settings" ] || lumo_fail "no UserSettings.tn after the first run"
cp "$settings" "$LUMO_WORK/valid.tn"
[ -z "$(broken_copies)" ] || lumo_fail "a valid settings file was moved aside: $(broken_copies)"

size=$(stat -c %s "$LUMO_WORK/valid.tn")
head -c $((size / 4 * 2)) "$LUMO_WORK/valid.tn" >"$LUMO_WORK/half-cut.tn"
{ printf '\001\376garbage\033'; head -c 4000 /dev/urandom; } >"$LUMO_WORK/garbage.tn"
: >"$LUMO_WORK/empty.tn"
{ printf '<?xml version="1.0"?>\n'; head -c 200000 /dev/zero | sed 's/\x0/<a>/g'; } >"$LUMO_WORK/nested.tn"
[ "$(grep -o '<a>' "$LUMO_WORK/nested.tn" | wc -l)" = 200000 ] || lumo_fail "the nested file is not 200,000 elements deep"

for name in garbage half-cut empty nested; do
  lumo_note "start with the $name settings file"
  cp "$LUMO_WORK/$name.tn" "$settings"
  cp "$log" "$LUMO_WORK/previous.log"
  before="$(broken_copies)"

  lumo_start
  box="$(lumo_wait_window ERROR 120 | head -n1)" || exit 1
  lumo_wait_window_drawn "$box" 60 "broken-settings-$name.png" "$name: the box"
  lumo_screenshot "broken-settings-$name.png"
  eval "$(xdotool getwindowgeometry --shell "$box")"
  [ "$WIDTH" -le 800 ] && [ "$HEIGHT" -le 600 ] || lumo_fail "$name: the box is ${WIDTH}x${HEIGHT} px"
  lumo_note "$name: the box is ${WIDTH}x${HEIGHT} px"
  # While the box is up, the file is already kept aside and the log of the
  # run before is "<log>.1".
  kept="$(comm -13 <(echo "$before") <(broken_copies))"
  [ "$(echo "$kept" | grep -c .)" = 1 ] || lumo_fail "$name: not one new kept copy but \"$kept\""
  [[ "$kept" =~ ^UserSettings\.tn\.broken-[0-9]{8}-[0-9]{6}(-[0-9]+)?$ ]] || lumo_fail "$name: kept as \"$kept\""
  cmp "$LUMO_WORK/$name.tn" "$(lumo_data_folder)/$kept" || lumo_fail "$name: the kept copy differs from the file"
  cmp "$LUMO_WORK/previous.log" "$log.1" || lumo_fail "$name: $log.1 is not the log of the run before"
  # OK, by keyboard.
  lumo_keys_to "$box" Return
  lumo_wait_unmapped "$box" 30 "$name: the box"
  expect_no_second_box "$name"
  run_to_close "$name"

  # Fresh settings beside the kept copy, which stayed as it was.
  lumo_settings_tag >/dev/null || exit 1
  cmp "$LUMO_WORK/$name.tn" "$(lumo_data_folder)/$kept" || lumo_fail "$name: the kept copy changed by the exit"
  lines="$(lumo_log_lines | grep -F "(Error)   Settings file '$settings' did not load")"
  [ "$(echo "$lines" | grep -c .)" = 1 ] || lumo_fail "$name: not one log line of the reason: \"$lines\""
  [[ "$lines" == *" (kept as '$(lumo_data_folder)/$kept'): "?* ]] || lumo_fail "$name: the log line \"$lines\""
  lumo_note "$name: ${lines#*\'): }"
done
echo "PASS: each broken settings file was kept byte for byte, told once in a box of normal size and in one log line"
