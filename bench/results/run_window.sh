#!/usr/bin/env bash
# The results window's figures over 10 000 examinations, on the offscreen platform and on the
# platform users see (Qt's xcb on Xvfb with a window manager), one archive for both.
#   bench/results/run_window.sh [examinations]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${BUILD_DIR:-$root/build}
cmake --build "$build" --target bench_results >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
archive="$work/results.sqlite"
echo "== offscreen"
QT_QPA_PLATFORM=offscreen "$build/bench/results/bench_results" "${1:-10000}" "$archive"
echo "== xcb on Xvfb"
bash "$root/tests/e2e/with_xserver.sh" --wm -- env QT_QPA_PLATFORM=xcb \
  "$build/bench/results/bench_results" "${1:-10000}" "$archive"
