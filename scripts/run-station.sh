#!/usr/bin/env bash
# Sets up the machine, builds the station and starts it.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bash "$here/scripts/setup.sh"
bash "$here/scripts/build.sh"
build=${ORVID_BUILD_DIR:-$here/build}
if [ ! -x "$build/app/orvid-figure" ]; then
  echo "The station was not built: see the messages of the build above." >&2
  exit 1
fi
exec "$build/app/orvid-figure" "$@"
