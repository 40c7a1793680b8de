#!/usr/bin/env bash
# Installs what is missing, builds the programs and starts lumoapp.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh app
if [ -x build/app/src/lumoapp/lumoapp ]; then
  exec build/app/src/lumoapp/lumoapp "$@"
fi
echo "Everything built. The program lumoapp is not built yet: the application shell comes with a later step."
