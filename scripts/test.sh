#!/usr/bin/env bash
# Sets up the machine, builds everything with warnings as errors and runs the whole test suite;
# then builds the tests of the core, the content and the archive once more with AddressSanitizer
# and UndefinedBehaviorSanitizer (in build-sanitize/, or $ORVID_SANITIZE_BUILD_DIR) and runs them.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bash "$here/scripts/setup.sh" --test
build=${ORVID_BUILD_DIR:-$here/build}
sanitize_build=${ORVID_SANITIZE_BUILD_DIR:-$here/build-sanitize}
extra=${ORVID_CMAKE_ARGS:-}

ORVID_CMAKE_ARGS="-DORVID_BUILD_TESTS=ON -DORVID_WERROR=ON $extra" bash "$here/scripts/build.sh"
status=0
ctest --test-dir "$build" --output-on-failure -j"$(nproc)" --timeout 600 || status=$?

echo "== The core, content and archive tests with AddressSanitizer and UndefinedBehaviorSanitizer"
ORVID_BUILD_DIR=$sanitize_build \
ORVID_CMAKE_ARGS="-DORVID_BUILD_TESTS=ON -DORVID_WERROR=ON -DORVID_SANITIZE=ON $extra" \
  bash "$here/scripts/build.sh" sanitized-tests
ctest --test-dir "$sanitize_build" -L sanitized --output-on-failure -j"$(nproc)" --timeout 600 ||
  status=$?
exit "$status"
