#!/usr/bin/env bash
# The examination core on Windows: its tests (the worked example's report among them), built with
# MinGW-w64 by the build (tests/e2e/CMakeLists.txt: as the Windows station builds the core), run
# under wine64, so that the report's numbers are checked as the Windows program prints them.
#   windows_core.sh <source dir> <work dir> <exam_tests.exe>
# Exits 77 (the test is skipped) when MinGW or wine64 are missing.
. "$(dirname "$0")/../private_tmp.sh"  # a temporary folder of this test's own
set -euo pipefail
src=$1
work=$2
exe=$3
windows_test_needs=toolchain
. "$src/tests/e2e/windows_common.sh"
[ -e "$exe" ] || skip "no MinGW build of the core's tests ($exe): MinGW (g++-mingw-w64-x86-64-posix) or GoogleTest's source (libgtest-dev) was missing when the build was configured"
find_wine

echo "== $(basename "$exe") under wine"
wine_home "$work"
trap '"$wineserver" -k 2>/dev/null || true' EXIT
# A console program: wine needs no display for it.
unset DISPLAY
xml="$work/exam_tests.xml"
rm -f "$xml"
rc=0
# Wine's drive Z: is the root of the file system.
"$wine" "$exe" --gtest_color=no --gtest_output="xml:Z:${xml//\//\\}" || rc=$?
[ -s "$xml" ] || { echo "FAIL: $(basename "$exe") wrote no results (exit $rc)"; exit 1; }
tests=$(grep -o '<testsuites tests="[0-9]*"' "$xml" | grep -o '[0-9]*')
failures=$(grep -o '<testsuites tests="[0-9]*" failures="[0-9]*"' "$xml" | grep -o '[0-9]*"$' | tr -d '"')
echo "$(basename "$exe") under wine: $tests tests, $failures failed, exit status $rc"
[ "$rc" -eq 0 ] && [ "${tests:-0}" -gt 0 ] && [ "${failures:-1}" -eq 0 ]
