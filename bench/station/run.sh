#!/usr/bin/env bash
# Prints the station's performance figures: the offscreen ones, then those of a real X server
# (Xvfb with openbox as window manager).
set -euo pipefail
build=${ORVID_BUILD_DIR:-$(cd "$(dirname "$0")/../.." && pwd)/build}
# The archive of the timing runs goes to the build folder's disk.
"$build/bench/station/station_bench" 20 "$build"
xvfb-run -a -s '-screen 0 1280x800x24 -noreset' bash -c '
  openbox >/dev/null 2>&1 & wm=$!
  sleep 1
  QT_QPA_PLATFORM=xcb "$0/bench/station/station_bench" 20 "$0"
  "$0/bench/station/station_startup_bench" "$0/app/orvid-figure" 10
  kill $wm' "$build"
