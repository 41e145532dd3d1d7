#!/usr/bin/env bash
# Two stations examining at the same time on one results database, as at a testing centre whose
# stations keep their results in one shared file: the program as shipped, twice, each in a user
# session of its own (its own runtime folder, home and settings: one station per session) on an X
# server of its own with a window manager, so that each gets its own keys; both settings name the
# same database. Both examinations are whole 7-minute tests that overlap from start to end, their
# keys interleaved. Both must be kept whole and apart in that database (check_record.py reads it
# with SQLite itself), nothing may go to a fallback database, and neither station may show a
# message.
#   stations_together.sh <orvid-figure> <e2e_xtool> <output dir>
# Run by with_xserver.sh --wm; it starts the second X server itself.
set -euo pipefail
app=$1
xtool=$2
out=$3
here=$(cd "$(dirname "$0")" && pwd)
if [ -z "${ORVID_FIRST_DISPLAY:-}" ]; then
  export ORVID_FIRST_DISPLAY=$DISPLAY
  exec "$here/with_xserver.sh" --wm --size 1280x800x24 -- "$0" "$@"
fi
for tool in xdotool sqlite3 python3; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIPPED: $tool is not installed (scripts/setup.sh installs it)"
    exit 77
  fi
done
rm -rf "$out"
mkdir -p "$out/shared"
database="$out/shared/results.sqlite"
limit_ms=420000  # the program's own test

# shellcheck source=script_steps.sh
. "$here/script_steps.sh"
fail() {
  echo "FAIL: $*"
  for s in a b; do
    DISPLAY=${display[$s]} import -window root "$out/failure-$s.png" 2>/dev/null || true
    echo "--- station $s said:"; cat "$out/$s/station.err" 2>/dev/null || true
  done
  exit 1
}

declare -A display code name apid
display[a]=$ORVID_FIRST_DISPLAY
display[b]=$DISPLAY
code[a]="0417"
name[a]="Петров П.П."
code[b]="0852"
name[b]="Сидорова А.В."

# A user session of its own per station.
session() {  # station, command...
  local s=$1
  shift
  env DISPLAY="${display[$s]}" XDG_RUNTIME_DIR="$out/$s/runtime" HOME="$out/$s/home" \
      XDG_CONFIG_HOME="$out/$s/config" XDG_DATA_HOME="$out/$s/data" XDG_CACHE_HOME="$out/$s/cache" \
      TMPDIR="$out/$s/tmp" LC_ALL=ru_RU.UTF-8 LANG=ru_RU.UTF-8 "$@"
}
on() {  # station, X command...
  local s=$1
  shift
  DISPLAY="${display[$s]}" "$@"
}
sql() { sqlite3 -readonly -batch -noheader "$database" "$1" 2>/dev/null; }
exam_id() { sql "SELECT id FROM examination WHERE code = '${code[$1]}'"; }
kept() {  # station, query on its examination (:id), expected answer
  local id
  id=$(exam_id "$1")
  [ -n "$id" ] && [ "$(sql "${2//:id/$id}")" = "$3" ]
}
# What the station is waiting for once the keys are sent: its record in the database.
expect_kept() {  # station, what, query, expected
  wait_until kept "$1" "$3" "$4" || fail "station $1: $2 is not in the database ($(kept_now "$1" "$3"))"
}
kept_now() {
  local id
  id=$(exam_id "$1")
  [ -n "$id" ] && sql "${2//:id/$id}" || echo "no examination"
}
error_boxes() {  # the application's error box has the application's title as caption
  on "$1" xdotool search --onlyvisible --name "^ORVID-Figure$" 2>/dev/null | wc -l
}
no_message() {
  for s in a b; do
    [ "$(error_boxes "$s")" = 0 ] || fail "station $s shows a message"
  done
}
timeline() { echo "$2" >>"$out/$1/timeline"; }

for s in a b; do
  mkdir -p "$out/$s/home" "$out/$s/config/ORVID" "$out/$s/data" "$out/$s/cache" "$out/$s/tmp"
  mkdir -m 700 "$out/$s/runtime"
  printf 'XDG_DOCUMENTS_DIR="%s"\n' "$out/$s/documents" >"$out/$s/config/user-dirs.dirs"
  printf '[archive]\ndatabasePath=%s\n' "$database" >"$out/$s/config/ORVID/ORVID-Figure.conf"
  { echo "real $limit_ms"; echo "code ${code[$s]}"; echo "name ${name[$s]}"; } >"$out/$s/timeline"
  on "$s" setxkbmap -layout us,ru
  session "$s" "$app" >"$out/$s/station.out" 2>"$out/$s/station.err" &
  apid[$s]=$!
  pids+=("${apid[$s]}")
done
main_window() { on "$1" xdotool search --onlyvisible --name "^ORVID - " | head -n1; }
about_window() { on "$1" xdotool search --onlyvisible --name "^О программе$" | head -n1; }
group_is() { [ "$(on "$1" "$xtool" group)" = "$2" ]; }
for s in a b; do
  wait_until main_window "$s" || fail "station $s: no window: $(cat "$out/$s/station.err")"
done
pass "two stations run, each in its own session"

# Each station: the About window from the context menu, its OK, the examinee's code and name.
for s in a b; do
  for _ in 1 2 3; do
    sleep 0.5
    on "$s" xdotool mousemove 500 400 click 3
    sleep 0.5
    on "$s" xdotool mousemove 540 412 click 1
    wait_until about_window "$s" && break
    on "$s" xdotool key Escape
  done
  about_window "$s" >/dev/null || fail "station $s: the About window did not open"
  on "$s" xdotool windowactivate --sync "$(about_window "$s")" key Return
  wait_until group_is "$s" 1 || fail "station $s: no identification after the About window's OK"
  sleep 0.3
  on "$s" xdotool type --delay 30 "${code[$s]}"
  on "$s" xdotool key Tab
  on "$s" xdotool type --delay 30 "${name[$s]}"
  on "$s" xdotool key Return
  expect_kept "$s" "the identification" "SELECT name || '|' || status FROM examination WHERE id = :id" \
    "${name[$s]}|in progress"
done
pass "both examinees identified"

# F1 on both, a moment apart: the two tests run side by side for their whole 7 minutes.
for s in a b; do
  sleep 0.5
  on "$s" xdotool key F1
  expect_kept "$s" "the start of the test" \
    "SELECT instruction_seconds IS NOT NULL FROM examination WHERE id = :id" 1
  timeline "$s" "start 0"
done
started=$(date +%s)
# While they run, each examination is held by the session of its own station.
[ "$(sql "SELECT count(DISTINCT session) FROM examination WHERE status = 'in progress'")" = 2 ] ||
  fail "the two examinations are not held by two stations: $(sql "SELECT id, status, session FROM examination")"
pass "both tests started, each held by its own station"

# The keys, one station and then the other: answers, moves forwards and back, a wrap to task 20.
steps_a=(2 Right 4 Right 3 Right Left 5 Right Right 1)
steps_b=(3 Left 5 Left Left 2 Right 4 Right Right 5)
task_a=1
task_b=1
steps=0
press() {  # station, key
  local s=$1 key=$2 task
  task=$([ "$s" = a ] && echo "$task_a" || echo "$task_b")
  on "$s" xdotool key "$key"
  case "$key" in
    [1-5])
      timeline "$s" "answer 0 $task $key"
      expect_kept "$s" "answer $key to task $task" \
        "SELECT answer FROM task_result WHERE examination_id = :id AND task = $task" "$key"
      ;;
    Right | Left)
      if [ "$key" = Right ]; then task=$((task % 20 + 1)); else task=$(((task + 18) % 20 + 1)); fi
      timeline "$s" "move 0 $task"
      expect_kept "$s" "the move to task $task" "SELECT current_task FROM examination WHERE id = :id" "$task"
      ;;
  esac
  if [ "$s" = a ]; then task_a=$task; else task_b=$task; fi
}
for i in "${!steps_a[@]}"; do
  press a "${steps_a[$i]}"
  press b "${steps_b[$i]}"
  steps=$((steps + 2))
done
no_message
pass "$steps keys, each kept by its station as it was pressed"

# Both tests run to their time-out; neither station shows a message meanwhile.
complete() {
  [ "$(sql "SELECT count(*) FROM examination WHERE status = 'complete'")" = 2 ]
}
for _ in $(seq $((limit_ms / 1000 + 120))); do
  complete && break
  no_message
  sleep 1
done
complete || fail "the examinations did not both end: $(sql "SELECT code, status FROM examination")"
pass "both examinations complete after $(($(date +%s) - started)) s"
sleep 1
no_message

# Closed by the examiner (Alt+F4), each station ends.
for s in a b; do
  on "$s" xdotool windowactivate --sync "$(main_window "$s")" key alt+F4 || on "$s" xdotool key alt+F4
done
for s in a b; do
  for _ in $(seq 100); do
    kill -0 "${apid[$s]}" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "${apid[$s]}" 2>/dev/null && fail "station $s did not close"
  wait "${apid[$s]}" || fail "station $s ended with $?"
done

# The database holds the two examinations, whole and apart.
[ "$(sqlite3 -readonly "$database" 'PRAGMA integrity_check')" = ok ] || fail "the database is damaged"
[ "$(sql "SELECT count(*) FROM examination")" = 2 ] || fail "$(sql "SELECT count(*) FROM examination") examinations"
[ "$(sql "SELECT count(DISTINCT report_file) FROM examination")" = 2 ] || fail "one report file for both"
for s in a b; do
  python3 "$here/check_record.py" "$database" "$out/$s/documents/ORVID-Figure" "$out/$s/timeline" ||
    fail "station $s: its examination is not kept as it happened"
  fallback=$(find "$out/$s/tmp" -maxdepth 1 -name 'ORVID-Figure-*')
  [ -z "$fallback" ] || fail "station $s: a record went to the fallback: $fallback"
  own=$(find "$out/$s/data" -name '*.sqlite')
  [ -z "$own" ] || fail "station $s: a database of its own: $own"
  [ ! -s "$out/$s/station.out" ] || fail "station $s wrote: $(cat "$out/$s/station.out")"
done
pass "both examinations kept whole and apart in the one database, no fallback, no message"
echo "PASS"
