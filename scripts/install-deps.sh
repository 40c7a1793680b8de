#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing need.
# Idempotent: when everything is present it only checks and returns.
set -euo pipefail

PACKAGES=(
  # toolchain
  build-essential cmake ninja-build ccache pkg-config clang libclang-rt-14-dev lld
  # the music font is drawn at build time
  python3-fonttools
  # libraries the program links against
  qtbase5-dev qttools5-dev-tools libqt5opengl5-dev libqt5svg5-dev
  portaudio19-dev librtmidi-dev libsndfile1-dev libfftw3-dev libasound2-dev
  libavformat-dev libavcodec-dev libavutil-dev libswresample-dev libavfilter-dev libswscale-dev
  libfluidsynth-dev libsqlite3-dev libmp3lame0 libjack-jackd2-dev timgm6mb-soundfont
  # the vowel chart's font (font slot "Vowel Chart": Doulos SIL)
  fonts-sil-doulos
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth locales-all fonts-dejavu-core jackd2 sox espeak-ng praat ffmpeg midicsv libxml2-utils
  # the fonts "Arial" resolves to on most desktops (Nimbus Sans, Liberation
  # Sans), for the layout tests that run under each (tests/Views/CMakeLists.txt)
  fonts-urw-base35 fonts-liberation2
  # the program's start-up test: find its window, capture the screen, close it over Xlib
  xdotool imagemagick libx11-dev
  # the main-road test reads fields of the program's dialogs through the clipboard
  xclip
  # the manual soak run's load (tests/lumoapp/soak-under-load.sh)
  stress-ng
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all ${#PACKAGES[@]} packages present"
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
