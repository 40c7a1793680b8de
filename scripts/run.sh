#!/usr/bin/env bash
# Installs what is missing, builds the programs and starts lumoapp, with the
# helper's splash screen (Lumo startup) first.
#
# lumoapp runs on X11 (Qt's xcb platform): its OpenGL views are native child
# windows, which Qt's Wayland platform does not place reliably. On a Wayland
# desktop it therefore runs through XWayland. Without any display it cannot
# start; run it under a virtual X server then:  xvfb-run -a scripts/run.sh
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -z "${DISPLAY:-}" ]; then
  if [ -n "${WAYLAND_DISPLAY:-}" ]; then
    echo "run.sh: a Wayland session without XWayland (DISPLAY is not set): lumoapp needs an X display." >&2
    echo "run.sh: turn XWayland on, or start it under a virtual X server: xvfb-run -a $0" >&2
  else
    echo "run.sh: no display (neither DISPLAY nor WAYLAND_DISPLAY is set): lumoapp needs an X display." >&2
    echo "run.sh: start it under a virtual X server: xvfb-run -a $0" >&2
  fi
  exit 1
fi
scripts/install-deps.sh
scripts/build.sh app
export QT_QPA_PLATFORM=xcb
# The helper's splash screen stands in until the main window is shown; it
# ends by itself.
build/app/src/lumoapp/Lumo startup &
exec build/app/src/lumoapp/lumoapp "$@"
