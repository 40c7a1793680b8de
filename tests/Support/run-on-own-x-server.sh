#!/usr/bin/env bash
# Runs a command under a virtual X server of its own, started for it and
# stopped after it.
#   run-on-own-x-server.sh COMMAND [ARG...]
# The display number is drawn at random from a wide range and the server
# started on it; a number whose lock another server holds makes the server
# give up at once, before it touches any socket, and the next number is
# tried. (Letting the server pick the lowest free display itself, with
# entries starting and stopping side by side, now and then left a running
# server unreachable: "could not connect to display :0".)
set -uo pipefail
dir="$(mktemp -d)"
server=""
ran=0
# A server that ended while the command ran leaves its log behind on
# standard error: clients that then cannot connect only say the display is
# gone.
stop() {
  if [ "$ran" = 1 ] && ! kill -0 "$server" 2>/dev/null; then
    echo "run-on-own-x-server: Xvfb ended while the command ran; its log:" >&2
    cat "$dir/log" >&2
  fi
  [ -n "$server" ] && { kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; }
  rm -rf "$dir"
}
trap stop EXIT
display=""
for _ in $(seq 20); do
  number=$((1000 + RANDOM % 30000))
  [ -e "/tmp/.X$number-lock" ] && continue
  rm -f "$dir/display"
  # -displayfd: the server writes the number there once it accepts clients.
  Xvfb ":$number" -displayfd 3 -screen 0 1280x1024x24 -dpi 96 -nolisten tcp 3>"$dir/display" 2>"$dir/log" &
  server=$!
  for _ in $(seq 200); do
    [ -s "$dir/display" ] && break
    kill -0 "$server" 2>/dev/null || break
    sleep 0.05
  done
  if [ -s "$dir/display" ] && kill -0 "$server" 2>/dev/null; then
    display="$number"
    break
  fi
  kill "$server" 2>/dev/null; wait "$server" 2>/dev/null
  server=""
done
if [ -z "$display" ]; then
  echo "run-on-own-x-server: Xvfb did not start:" >&2
  cat "$dir/log" >&2
  exit 1
fi
ran=1
DISPLAY=":$display" "$@"
