# shellcheck shell=bash
# Shared by the program-level tests of lumoapp (sourced, not run). They drive
# the real program: started in a home folder of its own, found on the X
# server by its window title, closed the way a window manager closes it, its
# log and its settings files read afterwards.
#
# The caller sets, before sourcing:
#   LUMOAPP        the program
#   CLOSE_HELPER   CloseWindowHelper (sends WM_DELETE_WINDOW)
#   RESULTS        folder for screenshots (build/test/test-results)
#   TEST_MAIN      tests/TestMain.cpp, whose leak suppressions the program gets
set -uo pipefail

readonly LUMO_TITLE="Larkspire Video Pro"
readonly LUMO_DATA_FOLDER="Brannock Software/Larkspire Video Pro"
readonly LUMO_UUID_PATTERN='^\{?[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}\}?$'

# The program's update check (the helper program beside it) must not reach
# out of the machine, nor keep a closing program waiting on a name lookup:
# it asks a local port nothing listens on, which is refused at once. A test
# of the check sets its own server.
export LUMO_VERSION_HOST="127.0.0.1:1"

LUMO_WORK="$(mktemp -d)"
LUMO_PID=""
LUMO_STATUS=""
LUMO_RUN=0
lumo_cleanup_hooks=()

lumo_cleanup() {
  local hook
  if [ -n "$LUMO_PID" ] && kill -0 "$LUMO_PID" 2>/dev/null; then
    kill -KILL "$LUMO_PID" 2>/dev/null
    wait "$LUMO_PID" 2>/dev/null
  fi
  for hook in "${lumo_cleanup_hooks[@]}"; do "$hook"; done
  rm -rf "$LUMO_WORK"
}
trap lumo_cleanup EXIT

lumo_fail() {
  echo "FAIL: $*" >&2
  exit 1
}

lumo_note() {
  echo "-- $*"
}

# Tools the tests cannot do without: skipped (77) when missing, failed on CI.
lumo_require_tools() {
  local tool missing=()
  for tool in "$@"; do
    command -v "$tool" >/dev/null 2>&1 || missing+=("$tool")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "${CI:-}" = true ]; then
    lumo_fail "missing tools: ${missing[*]}"
  fi
  echo "skipped: missing tools: ${missing[*]}"
  exit 77
}

# A locale the tests run the program under: skipped (77) when the system
# lacks it, failed on CI.
lumo_require_locale() {
  local wanted="${1,,}"
  wanted="${wanted//-/}"
  # grep reads to the end: with -q it would stop at the match, and under
  # pipefail the writer's SIGPIPE on the long list would count as "missing".
  locale -a 2>/dev/null | tr 'A-Z' 'a-z' | tr -d '-' | grep -xF "$wanted" >/dev/null && return 0
  [ "${CI:-}" = true ] && lumo_fail "the locale $1 is not installed"
  echo "skipped: the locale $1 is not installed"
  exit 77
}

# The sanitised program gets the leak suppressions of the test programs
# (TestMain.cpp answers them from __lsan_default_suppressions, which the
# program does not have): Qt's platform plugins and font caches keep a few
# allocations until exit on purpose. They are read from TestMain.cpp so the
# two lists cannot drift apart. A sanitizer finding ends the run with an
# error exit; the report goes to the program's standard error.
lumo_sanitizer_environment() {
  local suppressions="$LUMO_WORK/lsan.supp"
  sed -n 's/^[[:space:]]*"\(leak:[^"\\]*\)\\n".*$/\1/p' "$TEST_MAIN" >"$suppressions"
  [ -s "$suppressions" ] || lumo_fail "no leak suppressions found in $TEST_MAIN"
  # Mesa's drivers keep their caches until they are unloaded at exit.
  printf '%s\n' "leak:swrast_dri.so" "leak:libGLX_mesa.so" "leak:libLLVM" >>"$suppressions"
  # The JACK MIDI input of RtMidi keeps its ring buffers when no JACK
  # server answers; the program's own code is not in those stacks.
  printf '%s\n' "leak:jack_ringbuffer_create" "leak:librtmidi.so" "leak:libjack.so" >>"$suppressions"
  # Berkeley DB, which a system library loads (the program does not call
  # it), keeps its environment when a write of its own fails ("File too
  # large" under the failed-save test's file-size limit).
  printf '%s\n' "leak:libdb-" >>"$suppressions"
  # The software GL driver is unloaded when the program closes its display,
  # before the leak check at exit: its frames were "<unknown module>" then,
  # which no suppression by name matches (two allocations of 56 bytes of
  # its own were reported at every end). Loaded from the start, it stays.
  local driver
  for driver in /usr/lib/*/dri/swrast_dri.so /usr/lib/dri/swrast_dri.so; do
    if [ -f "$driver" ]; then
      LUMO_PROGRAM_ENV=("LD_PRELOAD=$driver${LD_PRELOAD:+:$LD_PRELOAD}")
      break
    fi
  done
  export LSAN_OPTIONS="suppressions=$suppressions:print_suppressions=0:exitcode=23"
  export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:halt_on_error=1:exitcode=23"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
  # The GL shader cache would write below the fresh home at every start.
  export MESA_SHADER_CACHE_DISABLE=true
}

# Starts a JACK dummy server of the test's own (real-time paced, two
# capture and two playback ports at 44.1 kHz), waits until it answers and
# stops it, by its PID, when the test ends. The program connects to it
# only and never starts one itself. Sets LUMO_JACK_NAME and LUMO_JACK_PID.
lumo_start_jack_server() {
  LUMO_JACK_NAME="$1"
  lumo_cleanup_hooks+=(lumo_stop_jack_server)
  # JACK has room for a few servers at a time on a machine; while the
  # other tests' servers fill it, this one waits for a place (2 minutes).
  local place_deadline=$((SECONDS + 120)) deadline
  while :; do
    jackd --no-realtime -n "$LUMO_JACK_NAME" -d dummy -r 44100 -p 256 -C 2 -P 2 >"$LUMO_WORK/jackd.log" 2>&1 &
    LUMO_JACK_PID=$!
    # Until it takes a client or has ended (a full machine ends it at
    # once). Registered but not yet listening it fails a client at once,
    # where a check of its existence already says "running".
    deadline=$((SECONDS + 30))
    while kill -0 "$LUMO_JACK_PID" 2>/dev/null && [ $SECONDS -lt $deadline ]; do
      JACK_NO_START_SERVER=1 jack_wait -s "$LUMO_JACK_NAME" -w -t 1 2>/dev/null | grep -q available && break
      sleep 0.1
    done
    if kill -0 "$LUMO_JACK_PID" 2>/dev/null || ! grep -q "Too many servers already active" "$LUMO_WORK/jackd.log" ||
      [ $SECONDS -ge $place_deadline ]; then
      break
    fi
    wait "$LUMO_JACK_PID" 2>/dev/null
    # No sign tells when another test's server has gone: tried again
    # every 2 s.
    sleep 2
  done
  if ! jack_wait -s "$LUMO_JACK_NAME" -w -t 5 | grep -q available; then
    cat "$LUMO_WORK/jackd.log" >&2
    grep -q "Too many servers already active" "$LUMO_WORK/jackd.log" &&
      lumo_fail "no room for one more JACK server on this machine within 2 minutes (other JACK servers: $(pgrep -c -x jackd))"
    lumo_fail "the JACK server did not come up"
  fi
  export JACK_DEFAULT_SERVER="$LUMO_JACK_NAME" JACK_NO_START_SERVER=1
}

lumo_stop_jack_server() {
  kill -TERM "$LUMO_JACK_PID" 2>/dev/null
  local _
  for _ in $(seq 150); do kill -0 "$LUMO_JACK_PID" 2>/dev/null || break; sleep 0.1; done
  kill -KILL "$LUMO_JACK_PID" 2>/dev/null
  wait "$LUMO_JACK_PID" 2>/dev/null
}

# A fresh home folder with every XDG user folder inside it. The runtime
# folder (where the shown signal listens) is private, as the session's is.
lumo_new_home() {
  export HOME
  HOME="$(mktemp -d "$LUMO_WORK/home.XXXXXX")"
  export XDG_CONFIG_HOME="$HOME/.config"
  export XDG_DATA_HOME="$HOME/.local/share"
  export XDG_CACHE_HOME="$HOME/.cache"
  export XDG_STATE_HOME="$HOME/.local/state"
  export XDG_RUNTIME_DIR="$HOME/runtime"
  mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_STATE_HOME"
  mkdir -m 700 "$XDG_RUNTIME_DIR"
}

lumo_data_folder() { echo "$XDG_DATA_HOME/$LUMO_DATA_FOLDER"; }
lumo_log_path() { echo "$(lumo_data_folder)/LarkspireVideoPro.log"; }
lumo_settings_path() { echo "$(lumo_data_folder)/UserSettings.tn"; }
lumo_conf_path() { echo "$XDG_CONFIG_HOME/Brannock Software/Larkspire Video Pro.conf"; }

# The log as UTF-8 text, one entry a line (lines of an entry of several lines
# as they are), the "MM/DD/YY HH:MM:SS: " prefix taken off, the level tag
# ("(Message) ", "(Error)   ", ...) kept. Empty while there is no log.
lumo_log_lines() {
  local log
  log="$(lumo_log_path)"
  [ -f "$log" ] || return 0
  iconv -f UTF-16 -t UTF-8 "$log" | tr -d '\r' | sed -E 's#^[0-9]{2}/[0-9]{2}/[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}: ##'
}

# Variables the program alone is started with (env NAME=VALUE ...), not
# the tools of the tests: lumo_sanitizer_environment sets them.
LUMO_PROGRAM_ENV=()

# Starts the program with the arguments given, in the background; its
# standard output and error go to files of this run. Sets LUMO_PID.
lumo_start() {
  LUMO_RUN=$((LUMO_RUN + 1))
  LUMO_OUT="$LUMO_WORK/run$LUMO_RUN.out"
  LUMO_ERR="$LUMO_WORK/run$LUMO_RUN.err"
  env "${LUMO_PROGRAM_ENV[@]}" "$LUMOAPP" "$@" >"$LUMO_OUT" 2>"$LUMO_ERR" &
  LUMO_PID=$!
  LUMO_STATUS=""
  lumo_note "started lumoapp $* (pid $LUMO_PID)"
}

lumo_show_output() {
  echo "--- standard error of run $LUMO_RUN:" >&2
  tail -n 60 "$LUMO_ERR" >&2
  echo "--- log of run $LUMO_RUN:" >&2
  lumo_log_lines | tail -n 40 >&2
}

# The ids of the program's windows whose title is exactly title, once at
# least one is mapped; fails when none comes within seconds or the program
# ends first.
lumo_wait_window() {
  local title="$1" seconds="$2" ids
  ids="$(timeout "$seconds" xdotool search --sync --onlyvisible --name "^${title}\$" 2>/dev/null)"
  if [ -z "$ids" ]; then
    lumo_show_output
    kill -0 "$LUMO_PID" 2>/dev/null || lumo_fail "lumoapp ended before the window \"$title\" appeared"
    lumo_fail "no window \"$title\" within $seconds s"
  fi
  echo "$ids"
}

# The texts of the log's entries of level "message" (3), the level tag
# taken off.
lumo_log_messages() {
  lumo_log_lines | sed -n 's/^(Message) //p'
}

# Messages the program may show in a box ("Application message") while it
# starts, by the machine it runs on. The one allowed by default: a machine
# without any playback device (a test machine without sound hardware and
# without a JACK server) is told so when the built-in synthesizer opens.
# A test that gives the program a device empties the list.
LUMO_ALLOWED_START_MESSAGES=("Cannot start playback because there is no playback device.")

# Whether the window is transient for another one (a dialog or a box of the
# program, not its main window).
lumo_is_transient() {
  xprop -id "$1" WM_TRANSIENT_FOR 2>/dev/null | grep -q 'window id'
}

# The ids of the visible top-level windows of the program whose title ends
# with the product name and that are transient for none: the main window,
# whose caption begins with the document's name. The welcome dialog carries
# the bare product name but is transient for the main window.
lumo_main_window_ids() {
  local id
  for id in $(xdotool search --onlyvisible --name "${LUMO_TITLE}\$" 2>/dev/null); do
    lumo_is_transient "$id" || echo "$id"
  done
}

# The id of the visible window titled exactly title that is transient for
# another one, once it is mapped; empty when none comes within seconds.
lumo_find_dialog() {
  local title="$1" seconds="$2" deadline=$((SECONDS + $2)) id
  while :; do
    for id in $(xdotool search --onlyvisible --name "^${title}\$" 2>/dev/null); do
      if lumo_is_transient "$id"; then
        echo "$id"
        return 0
      fi
    done
    [ $SECONDS -ge $deadline ] && return 0
    kill -0 "$LUMO_PID" 2>/dev/null || return 0
    sleep 0.2
  done
}

# Whether the window exists and is mapped.
lumo_is_viewable() {
  xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'
}

# Waits at most seconds for the window to be unmapped or gone; fails when
# it stays.
lumo_wait_unmapped() {
  local id="$1" seconds="$2" what="$3" deadline=$((SECONDS + $2))
  while lumo_is_viewable "$id"; do
    [ $SECONDS -ge $deadline ] && lumo_fail "$what still shown after $seconds s"
    sleep 0.1
  done
}

# Whether the box or dialog is drawn: its window, grabbed, is mostly light
# (its face) with some dark pixels (its text). Mapped but not yet painted it
# shows what lies below it: the dark views, the black root, or the even
# light grey of a main window whose views are not drawn yet.
lumo_window_drawn() {
  local shade
  shade="$(import -window "$1" -colorspace Gray -format '%[fx:mean] %[fx:minima]' info: 2>/dev/null)"
  awk -v mean="${shade% *}" -v darkest="${shade#* }" 'BEGIN { exit !(mean > 0.6 && darkest < 0.3) }'
}

# Waits at most seconds until the box or dialog is drawn (lumo_window_drawn);
# fails with a screenshot to RESULTS/name when it is not.
lumo_wait_window_drawn() {
  local id="$1" seconds="$2" name="$3" what="$4" deadline=$((SECONDS + $2))
  until lumo_window_drawn "$id"; do
    if [ $SECONDS -ge $deadline ]; then
      lumo_screenshot "$name"
      lumo_show_output
      lumo_fail "$what not drawn within $seconds s"
    fi
    sleep 0.1
  done
}

# Waits at most seconds until a menu of the program is open (a visible
# window of its process of a menu's type), so that the keys that follow
# reach it; fails with a screenshot to RESULTS/name when none opens.
lumo_wait_menu_open() {
  local seconds="$1" name="$2" what="$3" deadline=$((SECONDS + $1)) id
  while :; do
    for id in $(xdotool search --onlyvisible --pid "$LUMO_PID" 2>/dev/null); do
      xprop -id "$id" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -qE '_NET_WM_WINDOW_TYPE_(DROPDOWN|POPUP)_MENU' && return 0
    done
    if [ $SECONDS -ge $deadline ]; then
      lumo_screenshot "$name"
      lumo_show_output
      lumo_fail "the $what did not open within $seconds s"
    fi
    sleep 0.1
  done
}

# Focuses the window and sends it the keys.
lumo_keys_to() {
  local id="$1"
  shift
  xdotool windowfocus --sync "$id" 2>/dev/null || xdotool windowfocus "$id"
  xdotool key --clearmodifiers "$@"
}

# The settings store as a complete earlier start of this build leaves it:
# no first start, so no welcome dialog.
lumo_seed_settings_store() {
  local conf
  conf="$(lumo_conf_path)"
  mkdir -p "$(dirname "$conf")"
  printf '[Settings]\nBuildNumber=4202\nInstall=0\n' >"$conf"
}

# A click with the left button at a fraction (in per cent) of the window's
# width and height.
lumo_click_at() {
  local id="$1" x_percent="$2" y_percent="$3" width height
  eval "$(xdotool getwindowgeometry --shell "$id")"
  width=$WIDTH height=$HEIGHT
  xdotool mousemove --window "$id" $((width * x_percent / 100)) $((height * y_percent / 100)) click 1
}

# The ids of the visible main window once it is mapped, as lumo_wait_window.
# A message box that comes first is answered with OK when the log's last
# error is one of LUMO_ALLOWED_START_MESSAGES (its screenshot goes to
# RESULTS/shot); any other box fails the test.
lumo_wait_main_window() {
  local seconds="$1" shot="$2" deadline=$((SECONDS + $1)) ids box error allowed found
  while :; do
    ids="$(lumo_main_window_ids)"
    if [ -n "$ids" ]; then
      echo "$ids"
      return 0
    fi
    box="$(xdotool search --onlyvisible --name "^Application message\$" 2>/dev/null | head -n1)"
    if [ -n "$box" ]; then
      lumo_wait_window_drawn "$box" 30 "$shot" "the start-up box" >&2
      lumo_screenshot "$shot" >&2
      error="$(lumo_log_lines | sed -n 's/^(Error) *//p' | tail -n1)"
      found=""
      for allowed in "${LUMO_ALLOWED_START_MESSAGES[@]}"; do
        [ "$error" = "$allowed" ] && found=1
      done
      [ -n "$found" ] || { lumo_show_output; lumo_fail "a message box at start-up, the log's last error: \"$error\""; }
      lumo_note "answered the start-up box \"$error\"" >&2
      xdotool windowfocus --sync "$box" 2>/dev/null
      xdotool key --clearmodifiers Return
      lumo_wait_unmapped "$box" 30 "the start-up box \"$error\" after Return" >&2
      continue
    fi
    if ! kill -0 "$LUMO_PID" 2>/dev/null; then
      lumo_show_output
      lumo_fail "lumoapp ended before the window \"$LUMO_TITLE\" appeared"
    fi
    if [ $SECONDS -ge $deadline ]; then
      lumo_show_output
      lumo_fail "no window \"$LUMO_TITLE\" within $seconds s"
    fi
    sleep 0.2
  done
}

# Waits until the log holds a message entry of every text given.
lumo_wait_log_lines() {
  local seconds="$1" line missing deadline=$((SECONDS + $1))
  shift
  while :; do
    missing=()
    for line in "$@"; do
      lumo_log_messages | grep -xF -- "$line" >/dev/null || missing+=("$line")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ $SECONDS -ge $deadline ]; then
      lumo_show_output
      lumo_fail "the log lacks, after $seconds s: ${missing[*]}"
    fi
    sleep 0.2
  done
}

# Whether the program's own ending is over and the sanitizer's leak check
# at exit has begun (main returned, the atexit handlers ran). The check
# stops every thread of the process with ptrace from a tracer it clones
# (a child of the program under its name), scans the memory with the
# threads held, and then prints and symbolises what it found (the report's
# first line, or llvm-symbolizer as a child). None of this happens while
# the program runs.
lumo_in_sanitizer_exit() {
  local pid="$1" comm child
  grep -qE 'ERROR: LeakSanitizer|LeakSanitizer has encountered' "$LUMO_ERR" 2>/dev/null && return 0
  awk '$1 == "TracerPid:" && $2 > 0 { traced = 1 } END { exit !traced }' /proc/"$pid"/task/*/status 2>/dev/null &&
    return 0
  comm="$(cat "/proc/$pid/comm" 2>/dev/null)" || return 1
  for child in $(cat /proc/"$pid"/task/*/children 2>/dev/null); do
    case "$(cat "/proc/$child/comm" 2>/dev/null)" in
      "$comm" | llvm-symbolizer*) return 0 ;;
    esac
  done
  return 1
}

# How long the leak check at exit may take once it has begun: on a loaded
# machine, stopping and scanning a process with JACK and GL threads and
# symbolising the report take far longer than the program's own ending.
LUMO_LEAK_CHECK_SECONDS=120

# Waits at most seconds for the program to end; LUMO_STATUS is its exit
# value then. Fails (and kills it) when it does not end in time. The
# seconds measure the program's own ending: once the sanitizer's leak
# check at exit is seen (lumo_in_sanitizer_exit), the check is given
# LUMO_LEAK_CHECK_SECONDS more from then on.
lumo_wait_exit() {
  local seconds="$1" begin deadline now checking=""
  begin="$(date +%s%N)"
  deadline=$(( begin + seconds * 1000000000 ))
  while kill -0 "$LUMO_PID" 2>/dev/null; do
    now="$(date +%s%N)"
    if [ -z "$checking" ] && lumo_in_sanitizer_exit "$LUMO_PID"; then
      checking=1
      lumo_note "run $LUMO_RUN: the program's ending took $(( (now - begin) / 1000000 )) ms; the leak check at exit runs"
      [ "$deadline" -lt $(( now + LUMO_LEAK_CHECK_SECONDS * 1000000000 )) ] &&
        deadline=$(( now + LUMO_LEAK_CHECK_SECONDS * 1000000000 ))
    fi
    if [ "$now" -ge "$deadline" ]; then
      # What kept it: a box, a dialog, or nothing on the screen at all.
      [ -n "${DISPLAY:-}" ] && lumo_screenshot "exit-timeout-$(basename "$0" .sh)-run$LUMO_RUN.png"
      if [ -n "$checking" ]; then
        lumo_show_output
        lumo_fail "the leak check at exit of lumoapp did not end within $LUMO_LEAK_CHECK_SECONDS s"
      fi
      if command -v gdb >/dev/null 2>&1; then
        gdb -p "$LUMO_PID" -batch -ex "thread apply all bt 30" >"$LUMO_WORK/hang.txt" 2>&1
        echo "--- stacks of the program that did not end:" >&2
        awk '/^Thread 1 /,0' "$LUMO_WORK/hang.txt" | head -n 40 >&2
        cp "$LUMO_WORK/hang.txt" "$RESULTS/exit-timeout-$(basename "$0" .sh)-run$LUMO_RUN.txt" 2>/dev/null
      fi
      lumo_show_output
      lumo_fail "lumoapp did not end within $seconds s"
    fi
    sleep 0.05
  done
  wait "$LUMO_PID"
  LUMO_STATUS=$?
  LUMO_PID=""
}

# Sends WM_DELETE_WINDOW to the windows and expects the program to end
# within 10 s with exit value 0 and no sanitizer report.
lumo_close_and_expect_clean_exit() {
  "$CLOSE_HELPER" "$@" || lumo_fail "CloseWindowHelper could not ask the window to close"
  lumo_wait_exit 10
  lumo_expect_clean_exit
}

# The leak reports of the run's standard error whose stacks reach anything
# but the allocator and modules unloaded before exit (a driver or plugin
# that was dlclose'd, shown as "<unknown module>"): the program's own code
# stays loaded, so a leak of ours always names a module. Frames without a
# function name count as neither: the program is built with its symbols, so
# a frame of ours is always named; a stack made only of unnamed frames of
# system libraries is one the fast unwinder could not follow out of them
# (seen for the JACK client's threads while recording).
lumo_leaks_with_known_frames() {
  awk '
    /^(Direct|Indirect) leak of/ { if (block != "" && known) print block; block = $0; known = 0; inside = 1; next }
    inside && /^ *#[0-9]+ / {
      block = block "\n" $0
      if ($1 != "#0" && $0 ~ / in / && $0 !~ /\((<unknown module>|[^)]*lib(ub|a)san\.so[^)]*)\)$/) known = 1
      next
    }
    inside { if (block != "" && known) print block; block = ""; inside = 0 }
    END { if (block != "" && known) print block }
  ' "$LUMO_ERR"
}

# No sanitizer report in the run, and the exit value expected (0 unless
# given).
lumo_expect_clean_exit() {
  local expected="${1:-0}"
  if grep -qE 'ERROR: AddressSanitizer|runtime error:|SUMMARY: UndefinedBehaviorSanitizer' "$LUMO_ERR"; then
    lumo_show_output
    lumo_fail "sanitizer report in run $LUMO_RUN"
  fi
  if grep -q 'ERROR: LeakSanitizer' "$LUMO_ERR"; then
    local leaks
    leaks="$(lumo_leaks_with_known_frames)"
    if [ -n "$leaks" ]; then
      lumo_show_output
      printf '%b\n' "$leaks" >&2
      lumo_fail "leaks in run $LUMO_RUN"
    fi
    # Only leaks of unloaded modules: LeakSanitizer's exit value (23) is
    # theirs, not the program's.
    lumo_note "run $LUMO_RUN: leak reports only from modules unloaded before exit"
    [ "$LUMO_STATUS" = 23 ] && LUMO_STATUS="$expected"
  fi
  # LeakSanitizer's own tracer can crash while it stops the threads at exit
  # (on a loaded machine): no leak check was made, and its exit value (23)
  # says nothing of the program's.
  if [ "$LUMO_STATUS" = 23 ] && grep 'LeakSanitizer has encountered a fatal error' "$LUMO_ERR" >/dev/null &&
    ! grep 'ERROR: LeakSanitizer' "$LUMO_ERR" >/dev/null; then
    lumo_note "run $LUMO_RUN: the leak check itself failed at exit, no leak check made"
    LUMO_STATUS="$expected"
  fi
  if [ "$LUMO_STATUS" != "$expected" ]; then
    lumo_show_output
    lumo_fail "lumoapp exited with $LUMO_STATUS, not $expected"
  fi
}

# A settings file as UTF-8 text: the program writes them in UTF-16 with a
# byte-order mark; a file without a mark is taken as UTF-8.
lumo_settings_text() {
  local file="$1" mark
  mark="$(head -c 2 "$file" | od -An -tx1 | tr -d ' \n')"
  case "$mark" in
    fffe|feff) iconv -f UTF-16 -t UTF-8 "$file" | tr -d '\r' ;;
    *) tr -d '\r' <"$file" ;;
  esac
}

# The tag attribute of the root element of "UserSettings.tn".
lumo_settings_tag() {
  local file="${1:-$(lumo_settings_path)}"
  [ -f "$file" ] || lumo_fail "no $file"
  local tag
  tag="$(lumo_settings_text "$file" | grep -o -m1 -E '<[A-Za-z][^>?!]*[[:space:]]tag="[^"]*"' | sed -E 's/.*tag="([^"]*)"/\1/')"
  if [ -z "$tag" ]; then
    lumo_settings_text "$file" | head -c 600 >&2
    lumo_fail "no tag attribute in $file (its beginning above)"
  fi
  echo "$tag"
}

# The value of key in [section] of a Qt settings file.
lumo_conf_value() {
  local file="$1" section="$2" key="$3"
  awk -v section="[$section]" -v key="$key" '
    /^\[/ { inside = ($0 == section); next }
    inside && index($0, key "=") == 1 { print substr($0, length(key) + 2); exit }
  ' "$file"
}

# Waits at most seconds until a part of the window, given in per cent of
# its width and height (left, top, width, height), is drawn dark on the
# screen; fails with a screenshot to RESULTS/name when it does not. A window
# that is mapped but not painted yet shows what lies below it: at a start
# the X server's bare root, all black, which is dark too but holds nothing
# drawn (a drawn part has lighter lines and letters, or the views' dark
# blue face).
lumo_wait_dark_part() {
  local id="$1" left="$2" top="$3" width="$4" height="$5" seconds="$6" name="$7" what="$8"
  local deadline=$((SECONDS + $6)) shot="$LUMO_WORK/part.png" shade mean crop
  local WIDTH HEIGHT X Y SCREEN WINDOW
  while :; do
    eval "$(xdotool getwindowgeometry --shell "$id")"
    crop="$((WIDTH * width / 100))x$((HEIGHT * height / 100))+$((X + WIDTH * left / 100))+$((Y + HEIGHT * top / 100))"
    import -window root "$shot" 2>/dev/null
    shade="$(convert "$shot" -crop "$crop" +repage -colorspace Gray -format '%[fx:mean] %[fx:maxima]' info: 2>/dev/null)"
    mean="${shade% *}"
    awk -v m="${mean:-1}" -v lightest="${shade#* }" 'BEGIN { exit !(m < 0.5 && lightest > 0.05) }' && return 0
    if [ $SECONDS -ge $deadline ]; then
      lumo_screenshot "$name"
      lumo_show_output
      lumo_fail "$what not drawn within $seconds s (mean grey $mean of $crop)"
    fi
    sleep 0.5
  done
}

# Waits at most seconds until the views draw into the main window: the
# middle of its document area (the spectrogram of the default layout) turns
# dark, where the empty window is light grey.
lumo_wait_views_drawn() {
  lumo_wait_dark_part "$1" 17 17 33 33 "$2" "$3" "the views"
}

# The same for the first of the window ids given (as lumo_wait_main_window
# prints them). A close sent before the first frame waits for it: the
# software GL compiles its shaders on the GUI thread, which under load and
# the sanitizers takes longer than the close may.
lumo_wait_main_window_drawn() {
  local windows="$1" seconds="$2" name="$3"
  lumo_wait_views_drawn "$(echo $windows | cut -d' ' -f1)" "$seconds" "$name"
}

# The same for the welcome dialog: the dark middle of its left picture.
lumo_wait_welcome_drawn() {
  lumo_wait_dark_part "$1" 10 30 25 25 "$2" "$3" "the welcome dialog"
}

# Waits at most seconds until the screen stands still: two captures half a
# second apart are alike, pixel for pixel (the frames a start, a click or an
# open set off have landed). Fails with a screenshot to RESULTS/name.
lumo_wait_screen_still() {
  local seconds="$1" name="$2" what="$3" deadline=$((SECONDS + $1)) differing
  local before="$LUMO_WORK/still-before.png" after="$LUMO_WORK/still-after.png"
  import -window root "$before" 2>/dev/null
  while :; do
    sleep 0.5
    import -window root "$after" 2>/dev/null
    differing="$(compare -metric AE "$before" "$after" null: 2>&1)"
    [ "$differing" = 0 ] && return 0
    if [ $SECONDS -ge $deadline ]; then
      lumo_screenshot "$name"
      lumo_show_output
      lumo_fail "the screen did not stand still within $seconds s after $what ($differing pixels changed in the last half second)"
    fi
    mv "$after" "$before"
  done
}

# Names folder as the recording folder (its "TnTemp" holds the recordings)
# in "UserSettings.tn", as a user's settings file may: the
# "recordingTempFolder" attribute of the device options. The file must be
# there (from a run before); it is written back in UTF-16, as the program
# writes it.
lumo_name_recording_folder() {
  local folder="$1" settings edited
  settings="$(lumo_settings_path)"
  [ -f "$settings" ] || lumo_fail "no UserSettings.tn to name the recording folder in"
  # grep -c reads to the end: with pipefail, grep -q leaving early would
  # make the converter's SIGPIPE count as "not found".
  [ "$(lumo_settings_text "$settings" | grep -c ' inputDevice="')" -gt 0 ] || lumo_fail "no device options in $settings"
  edited="$LUMO_WORK/named-folder.tn"
  lumo_settings_text "$settings" \
    | sed -E 's# recordingTempFolder="[^"]*"##; s# inputDevice="# recordingTempFolder="'"$folder"'" inputDevice="#' \
    | iconv -f UTF-8 -t UTF-16 >"$edited" || lumo_fail "could not write the settings file"
  cp "$edited" "$settings"
}

# After a start that is to recover one take of a dead run: waits for the
# "Recovered Recordings" box (screenshot to RESULTS/shot) and checks that the
# folder of recovered takes holds one, of frames frames (empty: any number
# above 0). Sets LUMO_RECOVERED_BOX and LUMO_RECOVERED_TAKE.
lumo_expect_one_recovered_take() {
  local frames="$1" shot="$2" kept got
  LUMO_RECOVERED_BOX="$(lumo_find_dialog "Recovered Recordings" 30)"
  [ -n "$LUMO_RECOVERED_BOX" ] || { lumo_show_output; lumo_fail "no \"Recovered Recordings\" box after the start"; }
  lumo_wait_window_drawn "$LUMO_RECOVERED_BOX" 60 "$shot" "the \"Recovered Recordings\" box"
  lumo_screenshot "$shot"
  kept=("$(lumo_data_folder)/Recovered Recordings/"*.wav)
  [ ${#kept[@]} = 1 ] && [ -f "${kept[0]}" ] || lumo_fail "not one kept take: ${kept[*]}"
  got="$(soxi -s "${kept[0]}")"
  if [ -n "$frames" ]; then
    [ "$got" = "$frames" ] || lumo_fail "the kept take has $got frames, not $frames"
  else
    [ "${got:-0}" -gt 0 ] || lumo_fail "the kept take holds no frames"
  fi
  LUMO_RECOVERED_TAKE="${kept[0]}"
}

# A screenshot of the whole X screen to RESULTS/name.
lumo_screenshot() {
  mkdir -p "$RESULTS"
  import -window root "$RESULTS/$1" || lumo_fail "could not capture the screen"
  lumo_note "screenshot $RESULTS/$1"
}

# Milliseconds since the epoch.
lumo_now_ms() { echo $(( $(date +%s%N) / 1000000 )); }

# Waits at most seconds for a visible window whose title matches the
# pattern; false when none comes. Polled: a search that waits fails when a
# window it looks at goes meanwhile.
lumo_wait_title() {
  local pattern="$1" deadline=$(( $(lumo_now_ms) + $2 * 1000 ))
  until [ -n "$(xdotool search --onlyvisible --name "$pattern" 2>/dev/null)" ]; do
    [ "$(lumo_now_ms)" -ge "$deadline" ] && return 1
    sleep 0.05
  done
}

# Makes path the first entry of the File menu's recent-file list, in the
# settings store (which lumo_seed_settings_store has written).
lumo_seed_recent_file() {
  local conf
  conf="$(lumo_conf_path)"
  { printf '[General]\nrecentFileList="%s"\n\n' "$1"; cat "$conf"; } >"$LUMO_WORK/recent.conf"
  mv "$LUMO_WORK/recent.conf" "$conf"
}

# Opens the first recent file by the File menu in the main window and waits
# at most seconds for the caption that names it; fails with a screenshot to
# RESULTS/shot when it does not come.
lumo_open_first_recent_file() {
  local main="$1" name="$2" seconds="$3" shot="$4"
  lumo_keys_to "$main" alt+f
  lumo_wait_menu_open 30 "$shot" "File menu"
  xdotool key --clearmodifiers 1
  if ! lumo_wait_title "^${name} - ${LUMO_TITLE}\$" "$seconds"; then
    lumo_screenshot "$shot"
    lumo_show_output
    lumo_fail "$name did not open within $seconds s"
  fi
}

# The GUI watchdog: measures how long the program's GUI thread takes to
# answer. It connects to the local server of the shown signal (which the
# main window's first show starts) and waits for the program to close the
# connection: the connect itself the kernel completes, the close only the
# GUI thread's event loop makes. One probe every interval seconds; a probe
# gives up after limit seconds. Each probe writes a line to file: the
# seconds since the watchdog started and the answer's milliseconds, or
# "timeout" or "error:<reason>" (the program gone or not listening). Sets
# LUMO_WATCHDOG_PID; stopped when the test ends.
lumo_start_gui_watchdog() {
  local file="$1" interval="$2" limit="$3"
  cat >"$LUMO_WORK/gui-watchdog.py" <<'PYTHON'
import socket, sys, time
path, out, interval, limit = sys.argv[1], sys.argv[2], float(sys.argv[3]), float(sys.argv[4])
begin = time.monotonic()
with open(out, "a", buffering=1) as log:
    while True:
        sent = time.monotonic()
        probe = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        probe.settimeout(limit)
        try:
            probe.connect(path)
            while probe.recv(64):
                pass
            answer = "%d" % ((time.monotonic() - sent) * 1000)
        except socket.timeout:
            answer = "timeout"
        except OSError as error:
            answer = "error:" + (error.strerror or type(error).__name__).replace(" ", "_")
        finally:
            probe.close()
        log.write("%.1f %s\n" % (sent - begin, answer))
        time.sleep(max(0.0, interval - (time.monotonic() - sent)))
PYTHON
  python3 "$LUMO_WORK/gui-watchdog.py" "$XDG_RUNTIME_DIR/BE9CD044-439E-4c84-9BEE-357BC9726D85" \
    "$file" "$interval" "$limit" &
  LUMO_WATCHDOG_PID=$!
  lumo_cleanup_hooks=(lumo_stop_gui_watchdog "${lumo_cleanup_hooks[@]}")
}

lumo_stop_gui_watchdog() {
  [ -n "${LUMO_WATCHDOG_PID:-}" ] || return 0
  kill -TERM "$LUMO_WATCHDOG_PID" 2>/dev/null
  wait "$LUMO_WATCHDOG_PID" 2>/dev/null
  LUMO_WATCHDOG_PID=""
}

# The watchdog's figures from its file: "probes longest_ms over_2s timeouts
# errors" (a timed-out probe counts as its limit in longest_ms).
lumo_gui_watchdog_figures() {
  local limit_ms="$2"
  awk -v limit="$limit_ms" '
    { probes++ }
    $2 == "timeout" { timeouts++; ms = limit }
    $2 ~ /^error:/ { errors++; next }
    $2 ~ /^[0-9]+$/ { ms = $2 }
    { if (ms > longest) longest = ms; if (ms > 2000) slow++ }
    END { print probes + 0, longest + 0, slow + 0, timeouts + 0, errors + 0 }
  ' "$1"
}

# The stacks of every thread of the program to RESULTS/name and the first
# lines of its GUI thread's to standard error (when gdb is there).
lumo_dump_stacks() {
  command -v gdb >/dev/null 2>&1 || return 0
  gdb -p "$LUMO_PID" -batch -ex "thread apply all bt 30" >"$LUMO_WORK/stacks.txt" 2>&1
  mkdir -p "$RESULTS"
  cp "$LUMO_WORK/stacks.txt" "$RESULTS/$1"
  echo "--- stacks of the program (all in $RESULTS/$1):" >&2
  awk '/^Thread 1 /,0' "$LUMO_WORK/stacks.txt" | head -n 40 >&2
}

# The start of a run with a document open under a JACK server of its own
# (lumo_start_jack_server, named name-PID): a mono 44.1 kHz sine of
# seconds made by sox as DOCS/<name>.wav, the first entry of the recent-file
# list, opened by the File menu once the program's main window is drawn.
# No start-up box is allowed (the server is a playback device). Sets
# LUMO_WINDOWS, LUMO_MAIN (the main window) and LUMO_DOCUMENT; screenshots
# of a failure go to RESULTS/name-*.png.
lumo_start_with_document() {
  local name="$1" seconds="$2" docs="$LUMO_WORK/docs"
  LUMO_ALLOWED_START_MESSAGES=()
  lumo_start_jack_server "lumoapp-$name-$$"
  mkdir -p "$docs"
  LUMO_DOCUMENT="$docs/$name.wav"
  sox -n -r 44100 -c 1 -b 16 "$LUMO_DOCUMENT" synth "$seconds" sine 440 || lumo_fail "sox could not write the document"
  lumo_seed_recent_file "$LUMO_DOCUMENT"
  lumo_start
  LUMO_WINDOWS="$(lumo_wait_main_window 120 "$name-message.png")" || exit 1
  LUMO_MAIN="$(echo $LUMO_WINDOWS | cut -d' ' -f1)"
  lumo_wait_log_lines 60 "completed initialization"
  lumo_wait_main_window_drawn "$LUMO_WINDOWS" 120 "$name-not-drawn.png"
  lumo_open_first_recent_file "$LUMO_MAIN" "$name.wav" 120 "$name-not-opened.png"
  lumo_wait_main_window_drawn "$LUMO_WINDOWS" 120 "$name-document-not-drawn.png"
}

# The device-change lines of the log.
lumo_device_change_lines() { lumo_log_lines | grep -c 'Device Change\|processing device change'; }

# Fails at once when the program has ended or a probe of the watchdog's
# file timed out: the GUI thread is stuck now, and the screenshot
# (RESULTS/name-frozen.png) and its stacks say where. what names the phase
# ("the idle time"), seconds_in the time into it.
lumo_expect_running_and_answering() {
  local file="$1" limit="$2" name="$3" what="$4" seconds_in="$5"
  if ! kill -0 "$LUMO_PID" 2>/dev/null; then
    lumo_show_output
    lumo_fail "lumoapp ended $seconds_in s into $what"
  fi
  if grep -q ' timeout$' "$file" 2>/dev/null; then
    lumo_screenshot "$name-frozen.png"
    lumo_dump_stacks "$name-frozen-stacks.txt"
    lumo_show_output
    lumo_fail "the GUI thread did not answer within $limit s, $(grep -m1 ' timeout$' "$file" | cut -d' ' -f1) s into $what"
  fi
}
