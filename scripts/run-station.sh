#!/usr/bin/env bash
# Sets up the machine with what the station needs, builds the program alone and starts it.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bash "$here/scripts/setup.sh"
build=${ORVID_BUILD_DIR:-$here/build}
# Without the tests, nothing asks for the packages only they need. A folder configured earlier
# with the tests keeps them.
if [ ! -f "$build/CMakeCache.txt" ]; then
  export ORVID_CMAKE_ARGS="-DORVID_BUILD_TESTS=OFF ${ORVID_CMAKE_ARGS:-}"
fi
if ! bash "$here/scripts/build.sh" orvid-figure || [ ! -x "$build/app/orvid-figure" ]; then
  echo "The station was not built: see the messages of the build above." >&2
  exit 1
fi
exec "$build/app/orvid-figure" "$@"
