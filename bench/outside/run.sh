#!/usr/bin/env bash
# The station as a user sees it, from outside: the shipped program and a floor program, each a
# process of its own on Xvfb (Qt's xcb platform) with openbox, timed through XTest and XDamage.
#   bench/outside/run.sh [--rounds N] [--keys N] [--read-ms N] [--timeout] [--shots DIR]
#   bench/outside/run.sh --timeout-runs N
# --timeout adds one whole 7-minute test for the time-out's lateness; --timeout-runs N runs N whole
# tests side by side instead, each station on an X server and with a home of its own (started a
# few seconds apart, so that their ends do not meet), and prints their medians and worst.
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
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A fresh home: the station's settings, archive, documents and session folder.
new_home() {
  mkdir -p "$1/config" "$1/data" "$1/cache" "$1/documents"
  mkdir -m 700 "$1/runtime"
  printf 'XDG_DOCUMENTS_DIR="%s"\n' "$1/documents" >"$1/config/user-dirs.dirs"
}
export QT_QPA_PLATFORM=xcb

if [ "${1:-}" = --timeout-runs ]; then
  runs=${2:?--timeout-runs needs a number}
  mkdir "$work/results"
  for k in $(seq "$runs"); do
    new_home "$work/$k"
    XDG_CONFIG_HOME="$work/$k/config" XDG_DATA_HOME="$work/$k/data" XDG_CACHE_HOME="$work/$k/cache" \
    XDG_RUNTIME_DIR="$work/$k/runtime" \
    nice -n "${ORVID_BENCH_NICE:-0}" xvfb-run -a -s '-screen 0 1280x800x24 -noreset' bash -c '
      openbox --sm-disable >/dev/null 2>&1 & wm=$!
      sleep 1
      "$0/bench/outside/outside_bench" --station "$2" --floor "$0/bench/outside/outside_floor" \
        --home "$1" --timeout --result "$3"
      status=$?
      kill $wm
      exit $status' "$build" "$work/$k" "$station" "$work/results/$k" >"$work/$k.log" 2>&1 &
    # xvfb-run -a takes the first free display: the next starts once this one holds its own.
    sleep 5
  done
  wait || true
  for k in $(seq "$runs"); do sed "s/^/  [$k] /" "$work/$k.log"; done
  "$build/bench/outside/outside_bench" --timeout-summary "$work/results"
  exit $?
fi

home=$work
new_home "$home"
export XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache"
nice -n "${ORVID_BENCH_NICE:-0}" xvfb-run -a -s '-screen 0 1280x800x24 -noreset' bash -c '
  openbox --sm-disable >/dev/null 2>&1 & wm=$!
  sleep 1
  "$0/bench/outside/outside_bench" --station "$2" --floor "$0/bench/outside/outside_floor" \
    --home "$1" "${@:3}"
  status=$?
  kill $wm
  exit $status' "$build" "$home" "$station" "$@"
