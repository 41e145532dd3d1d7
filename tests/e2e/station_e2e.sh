#!/usr/bin/env bash
# The station end to end on a real X server with a window manager (run by with_xserver.sh --wm):
# real X input through xdotool, a screenshot of each screen checked by its pixels, a desktop
# panel that must be hidden while the station runs and come back however the station ends.
# The whole examination is then read back from the archive and the report file (check_record.py)
# and compared with what the keys did and the screens showed.
#   station_e2e.sh <orvid-figure> <station_e2e> <e2e_xtool> <output dir>
set -euo pipefail
app=$1
station=$2
xtool=$3
out=$4
here=$(cd "$(dirname "$0")" && pwd)
for tool in xdotool import convert python3; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIPPED: $tool is not installed (scripts/setup.sh installs it)"
    exit 77
  fi
done
rm -rf "$out"
mkdir -p "$out/config" "$out/data" "$out/cache" "$out/tmp"
# The program's settings (the operator's sign-in: none here) and files stay inside the test.
export XDG_CONFIG_HOME="$out/config" XDG_DATA_HOME="$out/data" XDG_CACHE_HOME="$out/cache"
# A record that cannot go to the archive would go to a fallback under the temporary folder.
export TMPDIR="$out/tmp"
# Report files go to the documents folder.
printf 'XDG_DOCUMENTS_DIR="%s"\n' "$out/documents" >"$out/config/user-dirs.dirs"
title='ORVID - Тест пространственного мышления "Фигуры"'
face=

# shellcheck source=script_steps.sh
. "$here/script_steps.sh"

fail() {
  echo "FAIL: $*"
  import -window root "$out/failure.png" 2>/dev/null || true
  echo "screenshots in $out"
  exit 1
}
ORVID_WAIT_SECONDS=10

shot() { import -window root "$out/$1.png"; }

# Pixels of exactly one colour ("#RRGGBB") in a rectangle of a screenshot.
count_colour() {
  local png=$1 x=$2 y=$3 w=$4 h=$5 colour=$6
  convert "$out/$png.png" -crop "${w}x${h}+${x}+${y}" +repage txt:- | grep -ci " $colour " || true
}

colour_at() {
  convert "$out/$1.png" -format "%[hex:p{$2,$3}]" info: | cut -c1-6
}

dock_viewable() { [ "$("$xtool" viewable "$dock")" = "$1" ]; }
group_is() { [ "$("$xtool" group)" = "$1" ]; }
main_window() { xdotool search --onlyvisible --name "^ORVID - " | head -n1; }

# ---- sounds: with a sound server (with_audio.sh) every cue opens a stream on it ----
audio=0
if command -v pactl >/dev/null 2>&1 && pactl info >/dev/null 2>&1; then
  audio=1
  pactl subscribe >"$out/audio-events" 2>&1 &
  pids+=($!)
  sleep 0.3
fi
cues() { grep -c "'new' on sink-input" "$out/audio-events" 2>/dev/null || true; }
cues_above() { [ "$(cues)" -gt "$1" ]; }
expect_cue() {  # the number of cues so far, what the cue is
  if [ "$audio" = 1 ]; then
    wait_until cues_above "$1" || fail "no sound for $2"
    pass "$2 plays"
  fi
}

# ---- the desktop's panel ----
setxkbmap -layout us,ru
"$xtool" dock >"$out/dock.id" &
pids+=($!)
wait_until test -s "$out/dock.id" || fail "the panel did not start"
dock=$(head -n1 "$out/dock.id")
wait_until dock_viewable 1 || fail "the panel is not shown"
pass "a panel of type dock is on the desktop"

# ---- the program as shipped: the panel goes, and comes back when the program is killed ----
"$xtool" lock 1
"$app" >"$out/app.log" 2>&1 &
apid=$!
pids+=($apid)
wait_until main_window || fail "the station's window did not appear"
# Hidden while the window was made, before it first showed.
dock_viewable 0 || fail "the panel is still shown when the station's window appears"
pass "the panel is hidden before the station's window shows"
wait_until group_is 0 || fail "the keyboard is not on the English layout at start-up"
pass "English layout at start-up"
expect_cue 0 "the start sound"
sleep 0.5
shot 01-signin
# The sign-in screen shows nothing but the button face until the About window's OK.
face=$(colour_at 01-signin 640 400)
colours=$(convert "$out/01-signin.png" -crop 1200x600+40+100 +repage -format %k info:)
[ "$colours" = 1 ] || fail "the sign-in screen shows more than its face ($colours colours)"
pass "sign-in screen: blank button face #$face"
green=$(count_colour 01-signin 0 760 1280 40 "#00FF00")
[ "$green" = 0 ] || fail "the panel's pixels are on the screen"
xdotool mousemove 500 400 click 3
sleep 0.5
shot 02-context-menu
xdotool mousemove 540 412 click 1
wait_until xdotool search --onlyvisible --name "^О программе$" || fail "the About window did not open"
pass "the context menu's \"О программе\" opens the About window"
kill -9 "$apid"
wait "$apid" 2>/dev/null || true
wait_until dock_viewable 1 || fail "the panel did not come back after the station was killed"
pass "the panel is back after SIGKILL"

# ---- the whole examination, on the station built with a 45 s test (time for the checks on a
# busy machine), in the Russian locale, its clock standing where the test sets it before each
# event ----
played=$(cues)
coproc STATION { exec env LC_ALL=ru_RU.UTF-8 LANG=ru_RU.UTF-8 "$station" 45000 --set-clock 2>"$out/station.log"; }
spid=$STATION_PID
pids+=($spid)
probe() {
  echo "$1" >&"${STATION[1]}"
  local line
  read -r -t 5 line <&"${STATION[0]}" || fail "the station does not answer"
  echo "$line"
}
state() { probe state; }
state_has() { [[ "$(state)" == *"$1"* ]]; }
expect_state() {
  wait_until state_has "$1" || fail "expected '$1' in: $(state)"
}
rect() { probe "rect $1"; }
# The time of the next event on the station's clock, and what the test did at which time.
timeline="$out/timeline"
: >"$timeline"
at() {
  [ "$(probe "clock $1")" = ok ] || fail "the station's clock could not be set to $1"
}
# What the status bar shows after an answer or a move, as a line of the timeline.
seen() {  # answer|move, the clock
  local status task answer
  status=$(state)
  status=${status#*status=}
  task=${status%%-я задача*}
  answer=${status#*|}
  answer=${answer%%|*}
  answer=${answer#Ответ:}
  answer=${answer# }
  if [ "$1" = answer ]; then echo "answer $2 $task $answer" >>"$timeline"; else echo "move $2 $task" >>"$timeline"; fi
}
click_on() {
  local x y w h
  read -r x y w h < <(rect "$1")
  xdotool mousemove $((x + w / 2)) $((y + h / 2)) click 1
}
# Pixels of one colour inside a widget on a screenshot.
colour_in() {
  local x y w h
  read -r x y w h < <(rect "$2")
  count_colour "$1" "$x" "$y" "$w" "$h" "$3"
}
red="#FF0000"
blue="#0000FF"
expect_caption() {  # screenshot, widget, colour present, colours absent...
  local png=$1 name=$2 present=$3
  shift 3
  [ "$(colour_in "$png" "$name" "$present")" -gt 0 ] || fail "$name on $png has no $present caption"
  for absent in "$@"; do
    [ "$(colour_in "$png" "$name" "$absent")" = 0 ] || fail "$name on $png shows $absent"
  done
}

wait_until main_window || fail "the test station's window did not appear"
wait_until dock_viewable 0 || fail "the panel is shown while the test station runs"
expect_state "front=PaPassword"
expect_state "stage=0"
expect_cue "$played" "the start sound of the test build"
played=$(cues)
win=$(main_window)

# Nothing behind the blank sign-in screen answers the space bar, after Tab or Enter either.
for keys in space "Tab space" "Return space" "Tab Tab space"; do
  # shellcheck disable=SC2086
  xdotool key $keys
done
sleep 0.3
kill -0 "$spid" 2>/dev/null || fail "the station died of a space bar on the sign-in screen"
expect_state "stage=0"
expect_state "front=PaPassword"
pass "space, Tab and Enter on the blank sign-in screen press nothing behind it"

# The border: opened maximized, restored it keeps its size however its border is dragged, and
# it can be maximized again.
maximized() { [ "$("$xtool" maximized "$win")" = "$1" ]; }
wait_until maximized 1 || fail "the station's window did not open maximized"
"$xtool" maximize "$win" 0
wait_until maximized 0 || fail "the station's window cannot be restored"
# Until the window manager has settled the restored frame.
settled() {
  local before
  before=$(rect Form1)
  sleep 0.4
  [ "$(rect Form1)" = "$before" ]
}
wait_until settled
read -r rx ry rw rh < <(rect Form1)
[ "$rw" -lt 1280 ] || fail "the restored window still fills the screen ($rw x $rh)"
shot 02-restored
for edge in "$((rx + rw + 1)) $((ry + rh / 2))" "$((rx + rw / 2)) $((ry + rh + 1))" \
            "$((rx + rw + 1)) $((ry + rh + 1))" "$((rx - 2)) $((ry + rh / 2))" "$((rx + rw + 3)) $((ry + rh + 3))"; do
  read -r ex ey <<<"$edge"
  xdotool mousemove "$ex" "$ey" mousedown 1 mousemove $((ex + 60)) $((ey + 40)) mousemove $((ex + 120)) $((ey + 80)) mouseup 1
  sleep 0.3
  read -r _ _ nw nh < <(rect Form1)
  [ "$nw x $nh" = "$rw x $rh" ] ||
    fail "dragging the border at ($ex,$ey) resized the window from $rx,$ry $rw x $rh to $(rect Form1);" \
         "$(xprop -id "$win" _NET_WM_STATE _NET_FRAME_EXTENTS _MOTIF_WM_HINTS | tr '\n' ' ')"
done
pass "the restored window's border does not resize it ($rw x $rh)"
"$xtool" maximize "$win" 1
wait_until maximized 1 || fail "the station's window cannot be maximized again"
sleep 0.3
read -r _ _ mw _ < <(rect Form1)
[ "$mw" -ge 1270 ] || fail "the maximized window is $mw wide"
pass "restored and maximized again by the window manager"

read -r fx fy fw fh < <(rect Form1)
xdotool mousemove $((fx + fw / 2)) $((fy + fh / 2)) click 3
sleep 0.5
xdotool mousemove $((fx + fw / 2 + 40)) $((fy + fh / 2 + 12)) click 1
expect_state "about=1"
sleep 0.3
shot 03-about
read -r ax ay aw ah < <(rect AboutBox)
cx=$((ax + aw / 2))
cy=$((ay + ah / 2))
if ((cx < 620 || cx > 660 || cy < 380 || cy > 430)); then fail "the About window is not centred ($cx,$cy)"; fi
pass "the About window is centred on the screen"
about_window() { xdotool search --onlyvisible --name "^О программе$" | head -n1; }
# The About window asks for a fixed frame with only a close button (openbox keeps its minimize
# button whatever a window asks, so only resize and maximize are checked as refused).
about_fixed() {
  local hints actions
  hints=$(xprop -id "$(about_window)" _MOTIF_WM_HINTS)
  actions=$(xprop -id "$(about_window)" _NET_WM_ALLOWED_ACTIONS)
  [[ "$hints" == *"= 0x3, 0x24, 0x1a, 0x0, 0x0" && "$actions" == *_NET_WM_ACTION_CLOSE* &&
     "$actions" != *MAXIMIZE* && "$actions" != *RESIZE* ]]
}
wait_until about_fixed || fail "the About window's frame: $(xprop -id "$(about_window)" _MOTIF_WM_HINTS _NET_WM_ALLOWED_ACTIONS)"
pass "the About window asks for a close button only and cannot be resized or maximized"
click_on OKButton
expect_state "about=0"
expect_state "stage=1"
expect_state "focus=EditUser"
wait_until group_is 1 || fail "the keyboard is not on the Russian layout after the sign-in"
pass "OK: identification, Russian layout, focus in the code field"
# From here on a plain right-click opens no menu.
xdotool mousemove $((fx + fw / 2)) $((fy + 100)) click 3
sleep 0.4
expect_state "menu=0"
expect_state "about=0"
pass "a plain right-click during the identification opens nothing"
shot 04-identification
colours=$(convert "$out/04-identification.png" -crop 1200x600+40+100 +repage -format %k info:)
[ "$colours" -gt 1 ] || fail "the identification fields are not shown"

xdotool type --delay 30 "0417"
xdotool key Tab
xdotool type --delay 30 "Петров П.П."
code=$(probe "text EditUser")
name=$(probe "text EditPassword")
[ "$code" = "0417" ] || fail "code field holds '$code'"
[ "$name" = "Петров П.П." ] || fail "name field holds '$name'"
pass "code and Cyrillic name typed on the Russian layout"
{ echo "code $code"; echo "name $name"; } >>"$timeline"
start=183462  # the instruction's time on the clock
at 0
echo "identified 0" >>"$timeline"
# Confirmed with the mouse: the button keeps no focus behind the instruction.
click_on BtnEnter
expect_state "front=paInstr"
expect_state "stage=2"
expect_state "focus=-"
xdotool key space
sleep 0.3
expect_state "stage=2"
expect_state "front=paInstr"
loc=$(xdotool getmouselocation)
[[ "$loc" == "x:1000 y:120 "* ]] || fail "pointer at $loc, not at 1000,120"
pass "instruction screen; the pointer at (1000, 120)"
shot 05-instruction

at "$start"
xdotool key F1
expect_state "front=paTest"
echo "start $start" >>"$timeline"
expect_state "stage=3"
expect_state "status=1-я задача из 20|"
xdotool key space
xdotool mousemove $((fx + fw / 2)) $((fy + 20)) click 3
sleep 0.3
expect_state "stage=3"
expect_state "menu=0"
pass "space and a plain right-click in the test change nothing"
sleep 0.3
shot 06-task1
expect_caption 06-task1 TaskButton1 "$blue" "$red"
[ "$(colour_in 06-task1 TaskButton2 "$blue")" = 0 ] || fail "task 2 looks shown"
[ "$(colour_in 06-task1 TaskButton2 "$red")" = 0 ] || fail "task 2 looks answered"
for n in 1 2 3 4 5; do
  [ "$(colour_in 06-task1 AnswerButton$n "$red")" = 0 ] || fail "answer $n looks chosen"
done
pass "F1: task 1 on screen, its button blue, nothing answered"

at $((start + 12231))
xdotool key 2
expect_state "status=1-я задача из 20|Ответ: 2|"
seen answer $((start + 12231))
sleep 0.3
shot 07-answer2
expect_caption 07-answer2 AnswerButton2 "$red"
expect_caption 07-answer2 TaskButton1 "$red" "$blue"
[ "$(colour_in 07-answer2 AnswerButton3 "$red")" = 0 ] || fail "answer 3 looks chosen"
pass "key 2 answers task 1: answer 2 and task 1 red"

at $((start + 20908))
xdotool key Right
expect_state "status=2-я задача из 20|"
seen move $((start + 20908))
sleep 0.3
shot 08-task2
expect_caption 08-task2 TaskButton2 "$blue" "$red"
expect_caption 08-task2 TaskButton1 "$red" "$blue"
[ "$(colour_in 08-task2 AnswerButton2 "$red")" = 0 ] || fail "task 2 shows task 1's answer"
pass "right arrow: task 2, blue; task 1 stays red"

at $((start + 26004))
xdotool key 4
expect_state "status=2-я задача из 20|Ответ: 4|"
seen answer $((start + 26004))
at $((start + 28475))
xdotool key Left
expect_state "status=1-я задача из 20|Ответ: 2|"
seen move $((start + 28475))
at $((start + 31126))
click_on TaskButton5
expect_state "status=5-я задача из 20|"
seen move $((start + 31126))
# The time-out comes at this time of the clock, 7 minutes and the timer's delay after F1.
at $((start + 420046))
echo "end $((start + 420046))" >>"$timeline"
sleep 0.3
shot 09-task5
expect_caption 09-task5 TaskButton2 "$red" "$blue"
expect_caption 09-task5 TaskButton5 "$blue" "$red"
pass "answers and moves by keys and by mouse"

# The time-out (45 s after F1) ends the test; keys are no longer handled.
for _ in $(seq 120); do
  state_has "stage=4" && break
  sleep 0.5
done
expect_state "stage=4"
expect_cue "$played" "the end sound"
before=$(state)
xdotool key Left
xdotool key 3
sleep 0.5
[ "$(state)" = "$before" ] || fail "keys still act after the time-out: $(state)"
shot 10-finished
expect_state "front=paInstr"
[ "$(colour_in 10-finished mInstruction "$blue")" -gt 100 ] || fail "the closing text is not shown"
[ "$(colour_in 10-finished TaskButton1 "$red")" = 0 ] || fail "the test screen is still in front"
pass "time-out: closing screen with its text, keys no longer act ($before)"

xdotool key --window "$(main_window)" alt+F4 || xdotool key alt+F4
for _ in $(seq 100); do
  kill -0 "$spid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$spid" 2>/dev/null && fail "the station did not close"
wait_until dock_viewable 1 || fail "the panel did not come back after the station closed"
pass "closing the station brings the panel back"

# ---- what the station kept of the examination ----
database="$out/data/ORVID-Figure/results.sqlite"
[ -f "$database" ] || fail "no archive at $database: $(find "$out/data" -type f | tr '\n' ' ')"
python3 "$here/check_record.py" "$database" "$out/documents/ORVID-Figure" "$timeline" ||
  fail "the archive or the report file differs from the examination (timeline: $(tr '\n' ';' <"$timeline"))"
fallback=$(find "$out/tmp" -maxdepth 1 -name 'ORVID-Figure-*')
[ -z "$fallback" ] || fail "a record went to the fallback: $fallback"
pass "the archive and the report file hold the examination as it happened"
echo "all passed; screenshots in $out"
