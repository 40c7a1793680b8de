#!/usr/bin/env bash
# A start after a complete start of this build ("Settings/Install" 0,
# "Settings/BuildNumber" 4202 in the settings store): no welcome dialog, a
# new document named in the caption, the window with its menus, views,
# docks and status bar (kept as SeededStart.png to look at). The record
# switch is case-sensitive: "/Record" records nothing.
#
#   seeded-start-test.sh LUMOAPP CLOSE_HELPER RESULTS TEST_MAIN
LUMOAPP="$1" CLOSE_HELPER="$2" RESULTS="$3" TEST_MAIN="$4"
source "$(dirname "$0")/lumoapp-test-lib.sh"

lumo_require_tools xdotool xprop xwininfo import convert iconv
[ -n "${DISPLAY:-}" ] || lumo_fail "no DISPLAY: run under an X server"
export QT_QPA_PLATFORM=xcb
lumo_sanitizer_environment
lumo_new_home
lumo_seed_settings_store

day_before="$(date +%F)"
lumo_start /Record
windows="$(lumo_wait_main_window 120 seeded-start-message.png)" || exit 1
lumo_wait_log_lines 30 "completed initialization"
main="$(echo $windows | cut -d' ' -f1)"
# The post-start-up work, where a first start shows the welcome dialog, runs
# before the views draw their first frame.
lumo_wait_views_drawn "$main" 60 SeededStart-not-drawn.png
[ -z "$(lumo_find_dialog "$LUMO_TITLE" 0)" ] || lumo_fail "a welcome dialog on a start that is no first one"
caption="$(xdotool getwindowname "$main")"
lumo_note "caption \"$caption\""
day_after="$(date +%F)"
[[ "$caption" == *" $LUMO_TITLE" ]] || lumo_fail "the caption \"$caption\" does not end with the product name"
[[ "$caption" == *"lumo${day_before}_01"* || "$caption" == *"lumo${day_after}_01"* ]] \
  || lumo_fail "the caption \"$caption\" does not name the new document lumo${day_after}_01"
lumo_wait_screen_still 60 SeededStart-not-still.png "the start"
lumo_screenshot SeededStart.png
# Nothing marks a recording that does not begin: it is given 2 s.
sleep 2
takes="$(find "$XDG_CACHE_HOME" -type f -iname '*.wav' 2>/dev/null)"
[ -z "$takes" ] || lumo_fail "\"/Record\" started a recording: $takes"
lumo_close_and_expect_clean_exit $windows
for pair in Install=0 BuildNumber=4202; do
  value="$(lumo_conf_value "$(lumo_conf_path)" Settings "${pair%%=*}")"
  [ "$value" = "${pair#*=}" ] || lumo_fail "Settings/${pair%%=*} is \"$value\", not ${pair#*=}"
done
echo "PASS: the seeded start showed \"$caption\" without a welcome dialog and recorded nothing"
