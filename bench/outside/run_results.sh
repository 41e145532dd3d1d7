#!/usr/bin/env bash
# The results window as a psychologist meets it, from outside: `orvid-figure --results` over an
# archive of 10 000 examinations and the floor program, each a process of its own on Xvfb (Qt's
# xcb platform) with openbox, timed through XTest and XDamage.
#   bench/outside/run_results.sh [--examinations N] [--rounds N] [--keys N] [--shots DIR]
# The archive is written once per run by bench_norms (realistic examinations: interrupted ones,
# retests, paths). ORVID_BENCH_STATION names another station program to measure (an earlier
# build, say) against the same floor; ORVID_BENCH_NICE=-10 (as root) runs everything ahead of a
# busy machine's other work, and the figures say which niceness they ran at.
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
build=${ORVID_BUILD_DIR:-$here/build}
examinations=10000
args=()
while [ $# -gt 0 ]; do
  case "$1" in
    --examinations) examinations=$2; shift ;;
    *) args+=("$1") ;;
  esac
  shift
done
for f in app/orvid-figure bench/outside/outside_results bench/outside/outside_floor bench/results/bench_norms; do
  [ -x "$build/$f" ] || { echo "missing $build/$f: build the station first (scripts/build.sh)" >&2; exit 1; }
done
station=${ORVID_BENCH_STATION:-$build/app/orvid-figure}
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
# A fresh home of its own: the settings, the archive (where the station keeps it) and documents.
mkdir -p "$home/config" "$home/data/ORVID-Figure" "$home/cache" "$home/documents"
printf 'XDG_DOCUMENTS_DIR="%s"\n' "$home/documents" >"$home/config/user-dirs.dirs"
export XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache"
"$build/bench/results/bench_norms" --write-archive "$home/data/ORVID-Figure/results.sqlite" "$examinations" >&2
export QT_QPA_PLATFORM=xcb
nice -n "${ORVID_BENCH_NICE:-0}" xvfb-run -a -s '-screen 0 1280x800x24 -noreset' bash -c '
  openbox --sm-disable >/dev/null 2>&1 & wm=$!
  sleep 1
  "$0/bench/outside/outside_results" --station "$1" --floor "$0/bench/outside/outside_floor" "${@:2}"
  status=$?
  kill $wm
  exit $status' "$build" "$station" ${args[@]+"${args[@]}"}
