#!/usr/bin/env bash
# The examination core on Windows: its tests (the worked example's report among them) built with
# MinGW-w64 as the Windows station builds the core (Release, posix threads, static runtime) and
# run under wine64, so that the report's numbers are checked as the Windows program prints them.
#   windows_core.sh <source dir> <work dir>
# Exits 77 (the test is skipped) when MinGW or wine64 are missing.
set -euo pipefail
src=$1
work=$2
windows_test_needs=toolchain
. "$src/tests/e2e/windows_skip.sh"
for tool in x86_64-w64-mingw32-g++-posix cmake ninja; do
  command -v "$tool" >/dev/null 2>&1 || skip "$tool is not installed (scripts/setup.sh installs it)"
done
[ -e /usr/src/googletest/CMakeLists.txt ] || skip "GoogleTest's source is missing (libgtest-dev)"
wine=$(command -v wine64 || true)
[ -z "$wine" ] && [ -x /usr/lib/wine/wine64 ] && wine=/usr/lib/wine/wine64
[ -n "$wine" ] || skip "wine64 is not installed (scripts/setup.sh installs it)"
wineserver=$(command -v wineserver || true)
[ -z "$wineserver" ] && [ -x /usr/lib/wine/wineserver ] && wineserver=/usr/lib/wine/wineserver

build="$work/build"
mkdir -p "$build"
launcher=()
command -v ccache >/dev/null 2>&1 && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
echo "== the core and its tests for Windows (MinGW-w64)"
cmake -S "$src" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$src/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DORVID_CORE_ONLY=ON -DORVID_BUILD_TESTS=ON -DORVID_WERROR=ON \
  -DCMAKE_EXE_LINKER_FLAGS=-static "${launcher[@]}" >"$work/configure.log" 2>&1 \
  || { cat "$work/configure.log"; exit 1; }
nice -n 5 cmake --build "$build" --target exam_tests
exe="$build/tests/exam/exam_tests.exe"
[ -e "$exe" ] || { echo "FAIL: no $exe"; exit 1; }

echo "== exam_tests.exe under wine"
export WINEPREFIX="$work/prefix" WINEARCH=win64 WINEDLLOVERRIDES="mscoree,mshtml=" WINEDEBUG=-all
export HOME="$work/home"
mkdir -p "$HOME"
trap '"$wineserver" -k 2>/dev/null || true' EXIT
# No display is needed: wine starts without one for a console program.
unset DISPLAY
rc=0
xml="$work/exam_tests.xml"
rm -f "$xml"
# Wine's drive Z: is the root of the file system.
"$wine" "$exe" --gtest_color=no --gtest_output="xml:Z:${xml//\//\\}" || rc=$?
[ -s "$xml" ] || { echo "FAIL: exam_tests.exe wrote no results (exit $rc)"; exit 1; }
tests=$(grep -o '<testsuites tests="[0-9]*"' "$xml" | grep -o '[0-9]*')
echo "exam_tests.exe under wine: $tests tests, exit status $rc"
[ "$rc" -eq 0 ] && [ "${tests:-0}" -gt 0 ]
