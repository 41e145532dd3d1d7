#!/usr/bin/env bash
# The Windows backend: compiled for the station's 32-bit Windows target, and a self-test of it
# built for 64-bit Windows and run under wine64 (32-bit wine is not available here).
#   windows_check.sh <source dir> <work dir>
# Exits 77 (the test is skipped) when the MinGW compilers or wine64 are missing.
set -euo pipefail
src=$1
work=$2
windows_test_needs=toolchain
. "$src/tests/e2e/windows_common.sh"
for tool in i686-w64-mingw32-g++ x86_64-w64-mingw32-g++; do
  command -v "$tool" >/dev/null 2>&1 || skip "$tool is not installed (scripts/setup.sh installs g++-mingw-w64)"
done
find_wine

mkdir -p "$work"
flags=(-std=c++20 -O1 -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion -Werror
       -I"$src")
backend=("$src/station/workstation/windows_workstation.cpp")
selftest=("$src/tests/e2e/windows_selftest.cpp")
libs=(-static -luser32 -lwinmm -lcomctl32)

echo "== 32-bit Windows build of the backend (i686-w64-mingw32-g++)"
i686-w64-mingw32-g++ "${flags[@]}" "${backend[@]}" "${selftest[@]}" "${libs[@]}" \
  -o "$work/selftest32.exe"

echo "== 64-bit self-test under wine64"
x86_64-w64-mingw32-g++ "${flags[@]}" "${backend[@]}" "${selftest[@]}" "${libs[@]}" \
  -o "$work/selftest64.exe"
wine_home "$work"
status=0
"$wine" "$work/selftest64.exe" || status=$?
# The prefix's server would otherwise outlive the test.
"$wineserver" -k 2>/dev/null || true
"$wineserver" -w 2>/dev/null || true
exit "$status"
