#!/usr/bin/env bash
# Runs a command under a virtual X server of its own, started for it and
# stopped after it. The server picks a free display itself (-displayfd), so
# entries started at the same moment, in any build folder, never share one.
# It does not reset when its last client goes (-noreset): a test that starts
# the program again right after the last one ended would otherwise meet the
# server in the middle of its reset ("could not connect to display").
#   run-on-own-x-server.sh COMMAND [ARG...]
set -uo pipefail
dir="$(mktemp -d)"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -dpi 96 -nolisten tcp -noreset 3>"$dir/display" 2>"$dir/log" &
server=$!
# A server that ended while the command ran leaves its log behind on
# standard error: clients that then cannot connect only say the display is
# gone.
ran=0
stop() {
  if [ "$ran" = 1 ] && ! kill -0 "$server" 2>/dev/null; then
    echo "run-on-own-x-server: Xvfb ended while the command ran; its log:" >&2
    cat "$dir/log" >&2
  fi
  kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; rm -rf "$dir"
}
trap stop EXIT
for _ in $(seq 200); do
  [ -s "$dir/display" ] && break
  kill -0 "$server" 2>/dev/null || break
  sleep 0.05
done
if [ ! -s "$dir/display" ]; then
  echo "run-on-own-x-server: Xvfb did not start:" >&2
  cat "$dir/log" >&2
  exit 1
fi
ran=1
DISPLAY=":$(head -n1 "$dir/display")" "$@"
