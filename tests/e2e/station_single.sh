#!/usr/bin/env bash
# One station per user session, on a real X server with a window manager (run by with_xserver.sh
# --wm): a second start of the program says in one line that the station is already running,
# brings the running station's window to the front (covered by another window, or minimized) and
# ends; the results window and the command line still run beside the station.
#   station_single.sh <orvid-figure> <output dir>
set -uo pipefail
app=$1
out=$2
if ! command -v xdotool >/dev/null 2>&1; then
  echo "SKIPPED: xdotool is not installed (scripts/setup.sh installs it)"
  exit 77
fi
rm -rf "$out"
mkdir -p "$out/config" "$out/data" "$out/cache"
export XDG_CONFIG_HOME="$out/config" XDG_DATA_HOME="$out/data" XDG_CACHE_HOME="$out/cache"
printf 'XDG_DOCUMENTS_DIR="%s"\n' "$out/documents" >"$out/config/user-dirs.dirs"

# shellcheck source=script_steps.sh
. "$(dirname "$0")/script_steps.sh"
fail() {
  echo "FAIL: $*"
  import -window root "$out/failure.png" 2>/dev/null || true
  exit 1
}
station_windows() { xdotool search --onlyvisible --name "^ORVID - " 2>/dev/null | wc -l; }
station_windows_are() { [ "$(station_windows)" = "$1" ]; }
results_window() { xdotool search --onlyvisible --name "результаты$" 2>/dev/null | head -n1; }
active_is() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ]; }
active_is_not() { local a; a=$(xdotool getactivewindow 2>/dev/null) && [ "$a" != "$1" ]; }

"$app" >"$out/first.out" 2>"$out/first.err" &
first=$!
pids+=("$first")
wait_until station_windows_are 1 || fail "the station's window did not come up"
station=$(xdotool search --onlyvisible --name "^ORVID - " | head -n1)
wait_until active_is "$station" || fail "the station's window is not active"
pass "the station runs"

# The results window runs beside it, as a program of its own, and comes in front of it.
"$app" --results >"$out/results.out" 2>"$out/results.err" &
pids+=($!)
wait_until results_window || fail "the results window did not open beside the station: $(cat "$out/results.err")"
results=$(results_window)
xdotool windowactivate "$results" >/dev/null 2>&1 || true
wait_until active_is "$results" || fail "the results window did not come in front"
pass "the results window opens beside the station"

# The command line, too.
version=$("$app" --version 2>&1) || fail "--version beside the station: $version"
[[ "$version" == "ORVID-Figure "* ]] || fail "--version says '$version'"
"$app" --list >"$out/list.out" 2>&1 || fail "--list beside the station: $(cat "$out/list.out")"
pass "the command line runs beside the station"

second_start() {  # what covers the station's window
  local code
  timeout 60 "$app" >"$out/second.out" 2>"$out/second.err"
  code=$?
  [ "$code" = 0 ] || fail "the second start ended with $code ($1): $(cat "$out/second.err")"
  [ "$(wc -l <"$out/second.err")" = 1 ] || fail "the second start said: $(cat "$out/second.err")"
  grep -q "станция уже запущена" "$out/second.err" || fail "the second start said: $(cat "$out/second.err")"
  grep -q "выведено на передний план" "$out/second.err" || fail "the second start found no window: $(cat "$out/second.err")"
  [ ! -s "$out/second.out" ] || fail "the second start wrote: $(cat "$out/second.out")"
  station_windows_are 1 || fail "$(station_windows) station windows after a second start ($1)"
  wait_until active_is "$station" || fail "the running station's window is not in front ($1)"
  kill -0 "$first" 2>/dev/null || fail "the running station ended ($1)"
  pass "a second start over the station $1: one line, the station's window in front, no second window"
}

second_start "covered by the results window"
xdotool windowminimize "$station"
wait_until active_is_not "$station" || fail "the station's window could not be minimized"
second_start "minimized"

# Once the station has ended, the next start is a station again.
kill "$first"
wait "$first" 2>/dev/null
"$app" >"$out/third.out" 2>"$out/third.err" &
third=$!
pids+=("$third")
wait_until station_windows_are 1 || fail "no station after the first one ended: $(cat "$out/third.err")"
pass "a start after the station ended is a station again"
kill -9 "$first" 2>/dev/null || true
echo "PASS"
