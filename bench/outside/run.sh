#!/usr/bin/env bash
# The station as a user sees it, from outside: the shipped program and a floor program, each a
# process of its own on Xvfb (Qt's xcb platform) with openbox, timed through XTest and XDamage.
#   bench/outside/run.sh [--rounds N] [--keys N] [--read-ms N] [--timeout] [--shots DIR]
# --timeout adds one whole 7-minute test for the time-out's lateness.
# On a machine busy with other work, ORVID_BENCH_NICE=-10 (as root) runs the X server, the window
# manager and both programs ahead of it; the figures say which niceness they ran at.
# Needs the build (scripts/build.sh, or $ORVID_BUILD_DIR); ORVID_BENCH_STATION names another
# station program to measure (an earlier build, say) against the same floor.
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
build=${ORVID_BUILD_DIR:-$here/build}
for f in app/orvid-figure bench/outside/outside_bench bench/outside/outside_floor; do
  [ -x "$build/$f" ] || { echo "missing $build/$f: build the station first (scripts/build.sh)" >&2; exit 1; }
done
command -v sqlite3 >/dev/null || { echo "sqlite3 is needed (scripts/setup.sh --test)" >&2; exit 1; }
station=${ORVID_BENCH_STATION:-$build/app/orvid-figure}
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
# Both programs with a fresh home of their own: the station's settings, archive and documents.
mkdir -p "$home/config" "$home/data" "$home/cache" "$home/documents"
# A runtime folder of their own too: the station's one-per-session lock lives there, and a
# station of another run on this machine would otherwise hold it.
mkdir -m 700 "$home/runtime"
printf 'XDG_DOCUMENTS_DIR="%s"\n' "$home/documents" >"$home/config/user-dirs.dirs"
export XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache"
export XDG_RUNTIME_DIR="$home/runtime"
export QT_QPA_PLATFORM=xcb
nice -n "${ORVID_BENCH_NICE:-0}" xvfb-run -a -s '-screen 0 1280x800x24 -noreset' bash -c '
  openbox --sm-disable >/dev/null 2>&1 & wm=$!
  sleep 1
  "$0/bench/outside/outside_bench" --station "$2" --floor "$0/bench/outside/outside_floor" \
    --home "$1" "${@:3}"
  status=$?
  kill $wm
  exit $status' "$build" "$home" "$station" "$@"
