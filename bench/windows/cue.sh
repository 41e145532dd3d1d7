#!/usr/bin/env bash
# How long the Windows backend's PlayCue takes to return (cue_bench.cpp), built with MinGW for
# 64-bit Windows and run under wine64 with a sound server of its own (tests/e2e/with_audio.sh), so
# that the sound plays through a device. Prints the figures; run by hand.
#   bench/windows/cue.sh [cues]
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
cues=${1:-20}
command -v x86_64-w64-mingw32-g++ >/dev/null || { echo "x86_64-w64-mingw32-g++ is missing (scripts/setup.sh)" >&2; exit 1; }
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
work=$(mktemp -d)
trap 'WINEPREFIX="$work/prefix" "$wineserver" -k 2>/dev/null || true; rm -rf "$work"' EXIT
x86_64-w64-mingw32-g++ -std=c++20 -O2 -I"$here" "$here/station/workstation/windows_workstation.cpp" \
  "$here/bench/windows/cue_bench.cpp" -static -luser32 -lwinmm -lcomctl32 -o "$work/cue_bench.exe"
export WINEPREFIX="$work/prefix" WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
"$here/tests/e2e/with_audio.sh" --optional "$wine" "$work/cue_bench.exe" "$cues" 2>/dev/null
