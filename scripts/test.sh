#!/usr/bin/env bash
# Sets up the machine, builds everything with warnings as errors and runs the whole test suite.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bash "$here/scripts/setup.sh"
ORVID_CMAKE_ARGS="-DORVID_WERROR=ON ${ORVID_CMAKE_ARGS:-}" bash "$here/scripts/build.sh"
build=${ORVID_BUILD_DIR:-$here/build}
cd "$build"
ctest --output-on-failure -j"$(nproc)" --timeout 600
