#!/usr/bin/env bash
# Configures and builds the station into build/ (or $ORVID_BUILD_DIR).
#   build.sh [target...]   only the given targets (e.g. orvid-figure); everything without
# Extra configure options come from $ORVID_CMAKE_ARGS.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${ORVID_BUILD_DIR:-$here/build}
# shellcheck disable=SC2086
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo ${ORVID_CMAKE_ARGS:-} >/dev/null
targets=()
for t in "$@"; do targets+=(--target "$t"); done
cmake --build "$build" -j"$(nproc)" "${targets[@]}"
