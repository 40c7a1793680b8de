#!/usr/bin/env bash
# The first start in a fresh home shows the welcome dialog over the main
# window, and a click on a picture takes that layout at once: what the user
# chose is in "UserSettings.tn" after an orderly close (the options are saved
# from the engine's records after the loop, and the sanitizers watch that
# shut-down). "/record" records nothing on a first start. Afterwards the
# settings store marks the start as done for this build, so the next start
# shows no dialog; there the Help menu's "Select Window Layout" brings it
# back, and of two clicks the last one holds.
#
#   first-start-test.sh LUMOAPP CLOSE_HELPER RESULTS TEST_MAIN
LUMOAPP="$1" CLOSE_HELPER="$2" RESULTS="$3" TEST_MAIN="$4"
source "$(dirname "$0")/lumoapp-test-lib.sh"

lumo_require_tools xdotool xprop xwininfo import convert iconv
[ -n "${DISPLAY:-}" ] || lumo_fail "no DISPLAY: run under an X server"
export QT_QPA_PLATFORM=xcb
lumo_sanitizer_environment
lumo_new_home

# Where the pictures and OK are in the dialog, in per cent of its size.
readonly LOG_PICTURE="25 47" LIN_PICTURE="75 47" OK_BUTTON="50 95"
# Where the padding left of each picture is, in per mille of its width.
readonly LOG_PADDING=16 LIN_PADDING=515

# Whether the picture whose padding is at the given per mille of the
# dialog's width is the checked one: its padding is grey (below 0.9), an
# unchecked one's near white.
picture_checked() {
  local dialog="$1" left="$2" mean WIDTH HEIGHT X Y SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$dialog")"
  import -window "$dialog" "$LUMO_WORK/welcome.png" 2>/dev/null || return 1
  mean="$(convert "$LUMO_WORK/welcome.png" -crop "$((WIDTH * 6 / 1000))x$((HEIGHT * 13 / 100))+$((WIDTH * left / 1000))+$((HEIGHT * 40 / 100))" \
    +repage -colorspace Gray -format '%[fx:mean]' info: 2>/dev/null)"
  awk -v m="${mean:-1}" 'BEGIN { exit !(m < 0.9) }'
}

# Waits until a click has been taken: the picture clicked shows checked,
# the other one not. Fails with a screenshot to RESULTS/shot.
wait_picture_checked() {
  local dialog="$1" checked="$2" other="$3" what="$4" shot="$5" deadline=$((SECONDS + 30))
  until picture_checked "$dialog" "$checked" && ! picture_checked "$dialog" "$other"; do
    kill -0 "$LUMO_PID" 2>/dev/null || { lumo_show_output; lumo_fail "lumoapp ended after the click on the $what picture"; }
    if [ $SECONDS -ge $deadline ]; then
      lumo_screenshot "$shot"
      lumo_fail "the $what picture not checked within 30 s of its click"
    fi
    sleep 0.1
  done
}

# The layout the live options hold in UserSettings.tn, outside the stored
# profiles: "scaleMode displayPitch" of the first LinLog and
# AnalyzerDisplayType elements that are no part of a profile.
saved_layout() {
  lumo_settings_text "$(lumo_settings_path)" | awk '
    /<SettingsSchemaTable[ >]/ { skipping = 1 }
    /<\/SettingsSchemaTable>/ { skipping = 0; next }
    skipping { next }
    !scale && match($0, /<LinLog [^>]*scaleMode="[^"]*"/) {
      s = substr($0, RSTART, RLENGTH); sub(/.*scaleMode="/, "", s); sub(/".*/, "", s); scale = s
    }
    !pitch && match($0, /<AnalyzerDisplayType [^>]*displayPitch="[^"]*"/) {
      p = substr($0, RSTART, RLENGTH); sub(/.*displayPitch="/, "", p); sub(/".*/, "", p); pitch = p
    }
    END { print scale " " pitch }
  '
}
readonly LIN_LAYOUT="0 0" LOG_LAYOUT="1 3"

welcome_or_fail() {
  local dialog
  dialog="$(lumo_find_dialog "$LUMO_TITLE" "$1")"
  [ -n "$dialog" ] || { lumo_show_output; lumo_fail "no welcome dialog $2"; }
  echo "$dialog"
}

# --- First start, asked to record.
lumo_start /record
windows="$(lumo_wait_main_window 120 first-start-message.png)" || exit 1
dialog="$(welcome_or_fail 60 "on the first start")" || exit 1
# Modal over the main window: transient for it.
xprop -id "$dialog" WM_TRANSIENT_FOR | grep -qiE "$(printf '0x0*%x' "$(echo $windows | cut -d' ' -f1)")\$" \
  || lumo_fail "the welcome dialog is not over the main window: $(xprop -id "$dialog" WM_TRANSIENT_FOR)"
lumo_wait_welcome_drawn "$dialog" 30 FirstStart-welcome-not-drawn.png
lumo_screenshot FirstStart-welcome.png
# shellcheck disable=SC2086
lumo_click_at "$dialog" $LIN_PICTURE
wait_picture_checked "$dialog" $LIN_PADDING $LOG_PADDING lin FirstStart-lin-not-checked.png
lumo_wait_screen_still 60 FirstStart-lin-not-still.png "the click on the lin picture"
lumo_screenshot FirstStart-lin-clicked.png
kill -0 "$LUMO_PID" 2>/dev/null || lumo_fail "lumoapp ended after the click"
# shellcheck disable=SC2086
lumo_click_at "$dialog" $OK_BUTTON
lumo_wait_unmapped "$dialog" 60 "the welcome dialog after OK"
# A recording would have begun when the dialog closed; nothing marks one
# that does not begin, so it is given 2 s.
sleep 2
takes="$(find "$XDG_CACHE_HOME" -type f -iname '*.wav' 2>/dev/null)"
[ -z "$takes" ] || lumo_fail "\"/record\" recorded on a first start: $takes"
lumo_wait_main_window_drawn "$windows" 120 first-start-not-drawn.png
lumo_close_and_expect_clean_exit $windows

conf="$(lumo_conf_path)"
[ -f "$conf" ] || lumo_fail "no $conf"
for pair in Install=0 BuildNumber=4202; do
  value="$(lumo_conf_value "$conf" Settings "${pair%%=*}")"
  [ "$value" = "${pair#*=}" ] || lumo_fail "Settings/${pair%%=*} is \"$value\", not ${pair#*=}"
done
layout="$(saved_layout)"
[ "$layout" = "$LIN_LAYOUT" ] \
  || lumo_fail "after a click on the lin picture UserSettings.tn holds the layout \"$layout\", not \"$LIN_LAYOUT\""
lumo_note "first start: welcome shown, lin layout saved, nothing recorded"

# --- Second start: no welcome; the Help menu brings the dialog back.
lumo_start
windows="$(lumo_wait_main_window 120 first-start-message.png)" || exit 1
lumo_wait_log_lines 30 "completed initialization"
# The post-start-up work, where a first start shows the welcome dialog, runs
# before the views draw their first frame.
lumo_wait_main_window_drawn "$windows" 120 first-start-second-not-drawn.png
[ -z "$(lumo_find_dialog "$LUMO_TITLE" 0)" ] || lumo_fail "a welcome dialog on the second start"
main="$(echo $windows | cut -d' ' -f1)"
lumo_keys_to "$main" alt+h
lumo_wait_menu_open 30 FirstStart-no-help-menu.png "Help menu"
xdotool key --clearmodifiers w
dialog="$(welcome_or_fail 10 "from Help / Select Window Layout")" || exit 1
lumo_wait_welcome_drawn "$dialog" 30 FirstStart-second-welcome-not-drawn.png
# shellcheck disable=SC2086
lumo_click_at "$dialog" $LIN_PICTURE
wait_picture_checked "$dialog" $LIN_PADDING $LOG_PADDING lin FirstStart-second-lin-not-checked.png
# shellcheck disable=SC2086
lumo_click_at "$dialog" $LOG_PICTURE
wait_picture_checked "$dialog" $LOG_PADDING $LIN_PADDING log FirstStart-second-log-not-checked.png
lumo_wait_screen_still 60 FirstStart-second-log-not-still.png "the click on the log picture"
lumo_screenshot FirstStart-second-log-clicked.png
# shellcheck disable=SC2086
lumo_click_at "$dialog" $OK_BUTTON
lumo_wait_unmapped "$dialog" 60 "the welcome dialog after OK"
lumo_close_and_expect_clean_exit $windows
layout="$(saved_layout)"
[ "$layout" = "$LOG_LAYOUT" ] \
  || lumo_fail "after lin, then log UserSettings.tn holds the layout \"$layout\", not \"$LOG_LAYOUT\""
for pair in Install=0 BuildNumber=4202; do
  value="$(lumo_conf_value "$conf" Settings "${pair%%=*}")"
  [ "$value" = "${pair#*=}" ] || lumo_fail "after the second start Settings/${pair%%=*} is \"$value\""
done
echo "PASS: the first start showed the welcome dialog and kept the chosen layout; the second start showed none," \
  "the Help menu brought it back and the last click held"
