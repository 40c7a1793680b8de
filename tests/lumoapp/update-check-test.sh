#!/usr/bin/env bash
# The update check after start-up, in a copy of the program (the program's
# folder is where it looks for the helper, and a link would lead it to the
# build's folder) beside a script "Lumo" that prints a prepared reply:
# a newer build shows "New version available" over the main window; an
# older build, or an unusable reply (a 30-digit build, 10 MB of output, no
# helper at all) shows nothing.
# The real helper LUMO_HELPER, against a web server of the test's own
# (python3's http.server on 127.0.0.1, reached through LUMO_VERSION_HOST),
# brings the notice of a newer build too.
# Closing during a check that hangs ends the program at once and the helper
# with it. Every run ends ASan-clean. The notice is kept as UpdateNotice.png.
#
#   update-check-test.sh LUMOAPP CLOSE_HELPER RESULTS TEST_MAIN LUMO_HELPER
LUMOAPP="$1" CLOSE_HELPER="$2" RESULTS="$3" TEST_MAIN="$4" LUMO_HELPER="$5"
source "$(dirname "$0")/lumoapp-test-lib.sh"

lumo_require_tools xdotool xprop xwininfo import python3
[ -x "$LUMO_HELPER" ] || lumo_fail "no helper program at \"$LUMO_HELPER\""
[ -n "${DISPLAY:-}" ] || lumo_fail "no DISPLAY: run under an X server"
export QT_QPA_PLATFORM=xcb
lumo_sanitizer_environment

# The copy finds its resources two folders up, as the build's program does.
app="$LUMO_WORK/copy/bin"
mkdir -p "$app"
cp "$LUMOAPP" "$app/lumoapp" || lumo_fail "could not copy the program"
ln -s "$(cd "$(dirname "$LUMOAPP")/../../Resources" && pwd)" "$LUMO_WORK/copy/Resources"
LUMOAPP="$app/lumoapp"

# The helper notes each start, then prints reply.bin or runs body.sh.
write_helper() {
  cat >"$app/Lumo" <<'HELPER'
#!/bin/sh
here=$(dirname "$0")
echo $$ >"$here/started"
[ -f "$here/body.sh" ] && . "$here/body.sh"
exec cat "$here/reply.bin"
HELPER
  chmod 700 "$app/Lumo"
}

# As lumo_close_and_expect_clean_exit, with more time for the program's own
# shutdown: the update check must not add to it, and every run here starts
# the whole program on a machine that may be busy with other tests.
close_and_expect_clean_exit() {
  "$CLOSE_HELPER" "$@" || lumo_fail "CloseWindowHelper could not ask the window to close"
  lumo_wait_exit 60
  lumo_expect_clean_exit
}

# One start of the program with the helper as prepared; the notice's
# window id, or empty when none came within seconds of the helper's start.
run_check() {
  local seconds="$1" windows dialog
  rm -f "$app/started"
  lumo_new_home
  lumo_seed_settings_store
  lumo_start
  windows="$(lumo_wait_main_window 120 update-check-start.png)" || exit 1
  if [ -x "$app/Lumo" ] && [ -z "${REAL_HELPER:-}" ]; then
    local deadline=$((SECONDS + 30))
    until [ -s "$app/started" ]; do
      [ $SECONDS -ge $deadline ] && { lumo_show_output; lumo_fail "the helper was not started within 30 s"; }
      sleep 0.1
    done
  elif [ -n "${REAL_HELPER:-}" ]; then
    local deadline=$((SECONDS + 30))
    until grep -q '"GET /version5.txt HTTP' "$LUMO_WORK/site.log"; do
      [ $SECONDS -ge $deadline ] && { lumo_show_output; lumo_fail "the real helper asked for no version within 30 s"; }
      sleep 0.1
    done
  else
    # No helper: nothing marks its failed start. The check's 1 s delay and
    # the failed start are given 3 s.
    sleep 3
  fi
  dialog="$(lumo_find_dialog "New version available" "$seconds")"
  RUN_WINDOWS="$windows"
  RUN_DIALOG="$dialog"
}

write_helper
printf '<version>5.2.1.5000</version>\n' >"$app/reply.bin"
run_check 20
[ -n "$RUN_DIALOG" ] || { lumo_show_output; lumo_fail "no notice of the newer build 5.2.1.5000"; }
transient="$(xprop -id "$RUN_DIALOG" WM_TRANSIENT_FOR | sed -n 's/.*window id # //p')"
main="$(echo $RUN_WINDOWS | cut -d' ' -f1)"
[ "$((transient))" = "$((main))" ] || lumo_fail "the notice is not over the main window ($transient, $main)"
lumo_wait_window_drawn "$RUN_DIALOG" 30 UpdateNotice.png "the notice"
lumo_screenshot UpdateNotice.png
"$CLOSE_HELPER" "$RUN_DIALOG" || lumo_fail "could not close the notice"
lumo_wait_unmapped "$RUN_DIALOG" 5 "the notice"
close_and_expect_clean_exit $RUN_WINDOWS

# The real helper and a real download. The server's port is its own choice,
# read from what it prints.
lumo_note "case: the real helper"
cp "$LUMO_HELPER" "$app/Lumo" || lumo_fail "could not copy the helper"
site="$LUMO_WORK/site"
mkdir -p "$site"
printf '<version>5.2.1.5000</version>\n' >"$site/version5.txt"
python3 -u -m http.server 0 --bind 127.0.0.1 --directory "$site" >"$LUMO_WORK/site.log" 2>&1 &
site_pid=$!
stop_site() { kill "$site_pid" 2>/dev/null; wait "$site_pid" 2>/dev/null; }
lumo_cleanup_hooks+=(stop_site)
port=""
for _ in $(seq 100); do
  port="$(sed -n 's/^Serving HTTP on .* port \([0-9]*\) .*/\1/p' "$LUMO_WORK/site.log")"
  [ -n "$port" ] && break
  sleep 0.1
done
[ -n "$port" ] || { cat "$LUMO_WORK/site.log" >&2; lumo_fail "the web server did not start"; }
export LUMO_VERSION_HOST="127.0.0.1:$port"
REAL_HELPER=1 run_check 30
export LUMO_VERSION_HOST="127.0.0.1:1"
grep -q '"GET /version5.txt HTTP/1.1" 200' "$LUMO_WORK/site.log" || { cat "$LUMO_WORK/site.log" >&2; lumo_fail "the helper did not ask for the version"; }
[ -n "$RUN_DIALOG" ] || { lumo_show_output; lumo_fail "the real helper's reply brought no notice"; }
lumo_screenshot UpdateNotice-real-helper.png
"$CLOSE_HELPER" "$RUN_DIALOG" || lumo_fail "could not close the notice"
lumo_wait_unmapped "$RUN_DIALOG" 5 "the notice"
close_and_expect_clean_exit $RUN_WINDOWS
stop_site

# Name | reply (printf format) or helper body
# (Each reply's every form is the check's own test's, CheckUpdateThreadTest;
# here one of each kind, each a whole start of the program.)
for entry in \
    "older build|<version>6.0.0.1</version>\n" \
    "30-digit build|<version>5.2.1.123456789012345678901234567890</version>\n" \
    "10 MB|body:printf '<version>5.2.1.5000</version>\\n'; exec head -c 10485760 /dev/zero" \
    "no helper|none"; do
  name="${entry%%|*}"
  what="${entry#*|}"
  rm -f "$app/body.sh" "$app/Lumo"
  case "$what" in
    none) ;;
    body:*) write_helper; printf '%s\n' "${what#body:}" >"$app/body.sh" ;;
    *) write_helper; printf "$what" >"$app/reply.bin" ;;
  esac
  lumo_note "case: $name"
  run_check 3
  [ -z "$RUN_DIALOG" ] || { lumo_screenshot "UpdateNotice-$name.png"; lumo_fail "a notice for \"$name\""; }
  close_and_expect_clean_exit $RUN_WINDOWS
done

# A helper that hangs: the close does not wait for its 30 s.
write_helper
printf 'exec sleep 60\n' >"$app/body.sh"
run_check 1
helper_pid="$(cat "$app/started")"
started=$SECONDS
# Waiting for the helper would take its 30 s; the program's own shutdown
# takes seconds (more on a loaded machine).
close_and_expect_clean_exit $RUN_WINDOWS
[ $((SECONDS - started)) -lt 30 ] || lumo_fail "the close waited $((SECONDS - started)) s for the hanging helper"
! kill -0 "$helper_pid" 2>/dev/null || lumo_fail "the hanging helper still runs after the program ended"
echo "PASS: a newer build showed its notice over the main window, by the real helper too; older builds and unusable replies showed nothing; a close during a check ended at once"
