#!/usr/bin/env bash
# Configures and builds the station into build/ (or $ORVID_BUILD_DIR).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${ORVID_BUILD_DIR:-$here/build}
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo ${ORVID_CMAKE_ARGS:-} >/dev/null
cmake --build "$build" -j"$(nproc)"
