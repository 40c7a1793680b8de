#!/usr/bin/env bash
# "UserSettings.tn" keeps its numbers under a comma locale: a run under
# LC_ALL=de_DE.UTF-8 writes every number with a decimal point, each as a run
# under the C locale writes it.
#
#   locale-test.sh LUMOAPP CLOSE_HELPER RESULTS TEST_MAIN
LUMOAPP="$1" CLOSE_HELPER="$2" RESULTS="$3" TEST_MAIN="$4"
source "$(dirname "$0")/lumoapp-test-lib.sh"

lumo_require_tools xdotool import convert iconv
[ -n "${DISPLAY:-}" ] || lumo_fail "no DISPLAY: run under an X server"
export QT_QPA_PLATFORM=xcb
lumo_sanitizer_environment
lumo_require_locale de_DE.UTF-8

# One run in a fresh home under the locale; the file it saved goes to copy.
run_under() {
  local locale="$1" copy="$2" windows
  lumo_new_home
  # Not a first start: no welcome dialog stands between the run and its close.
  lumo_seed_settings_store
  LC_ALL="$locale" LANG="$locale" lumo_start
  windows="$(lumo_wait_main_window 120 "locale-$locale-message.png")" || exit 1
  lumo_wait_log_lines 30 "completed initialization"
  lumo_wait_main_window_drawn "$windows" 120 "locale-$locale-not-drawn.png"
  lumo_close_and_expect_clean_exit $windows
  [ -f "$(lumo_settings_path)" ] || lumo_fail "no UserSettings.tn after the run under $locale"
  # The tag is new in every fresh home; everything else must match.
  lumo_settings_text "$(lumo_settings_path)" | sed -E 's/tag="[^"]*"/tag="-"/' >"$copy"
}

run_under C "$LUMO_WORK/c.tn"
run_under de_DE.UTF-8 "$LUMO_WORK/de.tn"

# Numbers with a fraction in attribute values and element text. The file
# must have some whose fraction is not zero (a "0.25", not only "1.0"), or
# this test shows nothing.
number_with='(="|>)-?[0-9]+SEP[0-9]+("|<)'
example="$(grep -oE "(=\"|>)-?[0-9]+\.[0-9]*[1-9][0-9]*(\"|<)" "$LUMO_WORK/de.tn" | head -n1)"
[ -n "$example" ] || lumo_fail "UserSettings.tn holds no number with a fraction to look at"
lumo_note "numbers with a fraction under de_DE, for example $example"
if grep -nE "${number_with//SEP/,}" "$LUMO_WORK/de.tn" >&2; then
  lumo_fail "UserSettings.tn written under de_DE.UTF-8 holds decimal commas (above)"
fi
# Every number with a fraction, as the C run wrote it, is in the same place
# in the de_DE run's file. (Other values may differ: the display language
# follows the locale, and with it the note names.)
fractions() {
  grep -noE "[A-Za-z_]+=\"-?[0-9]+[.,][0-9]+\"|>-?[0-9]+[.,][0-9]+<" "$1"
}
fractions "$LUMO_WORK/c.tn" >"$LUMO_WORK/c.numbers"
fractions "$LUMO_WORK/de.tn" >"$LUMO_WORK/de.numbers"
if ! diff -u "$LUMO_WORK/c.numbers" "$LUMO_WORK/de.numbers" >&2; then
  lumo_fail "the numbers with a fraction differ between the C and the de_DE.UTF-8 runs (C - de +)"
fi
echo "PASS: UserSettings.tn under de_DE.UTF-8 writes its numbers as under C, with decimal points"
