#!/usr/bin/env bash
# A main window that has lost its document area by the time the work of its
# first show runs cannot show anything: the program says so in its log and
# ends with 1 through its ordinary tear-down (the event loop returns, the
# user settings are saved, the engine goes last), with no sanitizer report,
# instead of leaving the process on the spot.
#
#   missing-document-area-test.sh LUMOAPP CLOSE_HELPER RESULTS TEST_MAIN HELPER
LUMOAPP="$5" CLOSE_HELPER="$2" RESULTS="$3" TEST_MAIN="$4"
source "$(dirname "$0")/lumoapp-test-lib.sh"

lumo_require_tools iconv
[ -n "${DISPLAY:-}" ] || lumo_fail "no DISPLAY: run under an X server"
export QT_QPA_PLATFORM=xcb
lumo_sanitizer_environment
lumo_new_home
lumo_seed_settings_store

lumo_start
lumo_wait_exit 120
lumo_expect_clean_exit 1
lumo_log_lines | grep -xF "(Error)   The document area is gone before the start-up ended; the program ends" >/dev/null \
  || { lumo_show_output; lumo_fail "the log does not say why the program ended"; }
# The tear-down after the loop ran: the user settings were saved.
[ -f "$(lumo_settings_path)" ] || lumo_fail "no UserSettings.tn: the program did not tear down in order"
echo "PASS: without its document area the program logged why and ended with 1 in order"
