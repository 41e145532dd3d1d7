#!/usr/bin/env bash
# The Windows station end to end under wine (run by with_xserver.sh, no X window manager): wine's
# own desktop with its taskbar (explorer /desktop), real X input through xdotool, and from outside
# what wine lets us see: the taskbar, the pointer, the windows (a probe program in the same wine
# desktop), the keyboard layouts and sounds the station asked for (wine's trace of user32 and
# winmm), then the report file and the results database the station saved. The examination runs
# with scripted clocks (scripted_clock.h) in a Russian locale, and its report file must be, line
# for line, the one the Linux station writes for the same keys (report_reference).
#   windows_station_e2e.sh <source dir> <work dir> <report_reference> [<Windows build dir>]
# Exits 77 (the test is skipped) when there is no Windows build (scripts/build-windows.sh makes
# one) or a tool is missing.
set -euo pipefail
src=$1
work=$2
report_reference=$3
winbuild=${4:-${ORVID_WINDOWS_BUILD_DIR:-$src/build-windows}}

windows_test_needs=station
. "$src/tests/e2e/windows_common.sh"
find_windows_program orvid-figure.exe
e2e_exe=$(find "$winbuild" -name station_e2e.exe -type f 2>/dev/null | head -n1 || true)
[ -n "$e2e_exe" ] || skip "no Windows build of the end-to-end station in $winbuild (bash scripts/build-windows.sh makes it)"
find_wine
for tool in xdotool setxkbmap import convert sqlite3 x86_64-w64-mingw32-g++-posix; do
  command -v "$tool" >/dev/null 2>&1 || skip "$tool is not installed"
done

rm -rf "$work"
out="$work/screens"
mkdir -p "$out"
# Wine keeps its prefix and the user's folders inside the test.
wine_home "$work"
unset XDG_DOCUMENTS_DIR
# A station in Russia: the stations (wine's programs and the Linux reference) run with this
# locale and take their regional formats from it; the X tools keep one this machine has.
russian=(env LC_ALL=ru_RU.UTF-8 LANG=ru_RU.UTF-8)
title='ORVID - Тест пространственного мышления "Фигуры"'
about_title='О программе'
desktop_size=1280x800

pids=()
cleanup() {
  for p in "${pids[@]}"; do kill -9 "$p" 2>/dev/null || true; done
  WINEPREFIX="$work/prefix" "$wineserver" -k 2>/dev/null || true
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*"
  import -window root "$out/failure.png" 2>/dev/null || true
  echo "screenshots and logs in $work"
  exit 1
}
pass() { echo "ok   $*"; }

# What a Windows desktop has: its fonts (captions, buttons, the results window's faces).
[ -e /usr/share/wine/fonts/tahoma.ttf ] || skip "wine's fonts are not installed (fonts-wine; scripts/setup.sh installs it)"
# Qt's own texts in Russian travel with the program.
[ -s "$program_dir/translations/qtbase_ru.qm" ] && grep -qx 'Translations=translations' "$program_dir/qt.conf" \
  || fail "the program folder lacks Qt's Russian translations (translations/qtbase_ru.qm, qt.conf)"

# Retries a command for up to $WAIT seconds (default 20: wine is slower than a native program).
wait_until() {
  local tries=$(( ${WAIT:-20} * 10 ))
  for _ in $(seq "$tries"); do
    if "$@" >/dev/null 2>&1; then return 0; fi
    sleep 0.1
  done
  "$@" >/dev/null 2>&1
}
shot() { import -window root "$out/$1.png"; }

# ---- the program folder as it ships, plus the end-to-end build of the station next to it ----
app="$work/app"
cp -r "$program_dir" "$app"
cp "$e2e_exe" "$app/station_e2e.exe"

echo "== the Windows desktop: a fresh wine prefix with a virtual desktop of $desktop_size and its taskbar"
# The X keyboard is Russian, as at a station in Russia: wine reads the keymap once at its start and
# does not follow xdotool's passing remaps, so the examinee's Cyrillic name must be on real keys.
setxkbmap ru || fail "setxkbmap ru failed"
x86_64-w64-mingw32-g++-posix -std=c++20 -O1 -Wall -Wextra -Werror -static \
  "$src/tests/e2e/wine_probe.cpp" -o "$work/wine_probe.exe" -luser32
"${russian[@]}" "$wine" wineboot -i >"$work/wineboot.log" 2>&1 || fail "wineboot failed (see $work/wineboot.log)"
reg() { "$wine" reg add "$@" /f >/dev/null 2>&1 || fail "reg add $*"; }
reg 'HKCU\Software\Wine\Explorer' /v Desktop /d orvid
reg 'HKCU\Software\Wine\Explorer\Desktops' /v orvid /d "$desktop_size"
reg 'HKCU\Software\Wine\Explorer\Desktops\orvid' /v EnableShell /t REG_DWORD /d 1
"$wine" explorer "/desktop=orvid,$desktop_size" >"$work/explorer.log" 2>&1 &
pids+=($!)

coproc PROBE { exec "$wine" "$work/wine_probe.exe" 2>"$work/probe.log"; }
pids+=($PROBE_PID)
probe() {
  echo "$1" >&"${PROBE[1]}"
  local line
  read -r -t 20 line <&"${PROBE[0]}" || fail "the probe does not answer"
  echo "${line%$'\r'}"
}
probe_is() { [ "$(probe "$1")" = "$2" ]; }
probe_starts() { [[ "$(probe "$1")" == "$2"* ]]; }
taskbar_shown() { probe_starts taskbar "shown "; }
taskbar_hidden() { probe_starts taskbar "hidden "; }
window_shown() { ! probe_is "window $1" none; }
window_gone() { probe_is "window $1" none; }
WAIT=60 wait_until taskbar_shown || fail "the desktop has no taskbar: $(probe taskbar)"
pass "wine's desktop with its taskbar ($(probe taskbar))"
sleep 1
shot 00-desktop
# The desktop's colour, and the rows of the screen the taskbar takes.
desktop_colour=$(convert "$out/00-desktop.png" -format '%[hex:p{640,300}]' info:)
read -r _ _ taskbar_y _ taskbar_h <<<"$(probe taskbar)"
desktop_pixels_in_taskbar_strip() {
  convert "$1" -crop "${desktop_size%x*}x${taskbar_h}+0+${taskbar_y}" +repage -fill black +opaque "#$desktop_colour" \
    -fill white -opaque "#$desktop_colour" -format '%[fx:round(mean*w*h)]' info:
}

# Key presses go to the window wine has in front.
key() { xdotool key --delay 80 "$@"; sleep 0.2; }

# Opens the real window menu of the station's window (Alt+Space) and picks its last item.
window_menu_last_item() {
  key alt+space
  sleep 0.5
  shot "$1"
  key Up
  key Return
}

# Lines of the station's wine trace.
count_in() { grep -c -- "$2" "$1" 2>/dev/null || true; }
cues() { count_in "$1" "proc_PlaySound Memory sound"; }
layouts() { grep -o 'LoadKeyboardLayoutW name L"[0-9A-Fa-f]*"' "$1" | sed 's/.*L"\(.*\)"/\1/' | tr '\n' ' '; }
more_than() { [ "$("$1" "$2")" -gt "$3" ]; }
# The trace of what the station asks of Windows: keyboard layouts (user32; wine reports its
# LoadKeyboardLayoutW as a fixme) and sounds (winmm).
trace="-all,trace+keyboard,fixme+keyboard,trace+winmm,err+all"

# ---- the program as shipped: start, taskbar, layout, start sound, the window menu's About ----
echo "== orvid-figure.exe"
log1="$work/orvid-figure.log"
(cd "$app" && WINEDEBUG=$trace exec "${russian[@]}" "$wine" orvid-figure.exe >"$log1" 2>&1) &
apid=$!
pids+=($apid)
WAIT=60 wait_until window_shown "$title" || fail "the station's window did not appear"
taskbar_hidden || fail "the taskbar is shown while the station runs: $(probe taskbar)"
pass "the taskbar is hidden while the station runs"
wait_until more_than cues "$log1" 0 || fail "the start sound was not asked for"
pass "the start sound was played from memory ($(grep -m1 -o 'ParentChunk ckid=RIFF fccType=WAVE' "$log1" || echo '?'))"
[[ "$(layouts "$log1")" == "00000409"* ]] || fail "no English layout asked for at the start: $(layouts "$log1")"
pass "the English layout (00000409) asked for at the start"
read -r mx my mw mh < <(probe "window $title")
((mx <= 0 && my <= 0 && mx + mw >= ${desktop_size%x*} && my + mh >= ${desktop_size#*x})) \
  || fail "the station's window does not cover the screen ($mx $my $mw $mh on $desktop_size)"
sleep 1
shot 01-signin
# Where the taskbar was, the station's window, not the desktop.
strip=$(desktop_pixels_in_taskbar_strip "$out/01-signin.png")
[ "$strip" -eq 0 ] || fail "$strip pixels of the taskbar's strip show the desktop (01-signin.png)"
pass "the window covers the whole screen ($mx $my $mw $mh), the taskbar's strip included"
window_menu_last_item 02-window-menu
wait_until window_shown "$about_title" || fail "the window menu's last item did not open the About window"
pass "the window menu's \"О программе\" opens the About window"
shot 03-about
key Return
wait_until window_gone "$about_title" || fail "Enter did not close the About window"
probe "close $title" >/dev/null
for _ in $(seq 200); do kill -0 "$apid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$apid" 2>/dev/null && fail "the station did not close"
wait_until taskbar_shown || fail "the taskbar did not come back after the station closed"
pass "closing the station brings the taskbar back"

# ---- the whole examination on the station built with a short test ----
limit_ms=45000
echo "== station_e2e.exe $limit_ms --scripted-clock: the whole examination"
log2="$work/station_e2e.log"
(cd "$app" && WINEDEBUG=$trace exec "${russian[@]}" "$wine" station_e2e.exe "$limit_ms" --scripted-clock </dev/null >"$log2" 2>&1) &
spid=$!
pids+=($spid)
WAIT=60 wait_until window_shown "$title" || fail "the test station's window did not appear"
wait_until taskbar_hidden || fail "the taskbar is shown while the test station runs"
wait_until more_than cues "$log2" 0 || fail "the test station's start sound was not asked for"
pass "test station: taskbar hidden, start sound"
sleep 1
window_menu_last_item 04-window-menu
wait_until window_shown "$about_title" || fail "the About window did not open"
read -r ax ay aw ah < <(probe "window $about_title")
cx=$((ax + aw / 2))
cy=$((ay + ah / 2))
if ((cx < 620 || cx > 660 || cy < 370 || cy > 430)); then fail "the About window is not centred ($cx,$cy)"; fi
pass "the About window is centred on the desktop ($cx,$cy)"
shot 05-about
# The OK button: 75 x 25 at (111, 196) of the window's client area.
read -r bx by _ _ < <(probe "client $about_title")
xdotool mousemove $((bx + 111 + 37)) $((by + 196 + 12)) click 1
wait_until window_gone "$about_title" || fail "OK did not close the About window"
sleep 0.5
[[ "$(layouts "$log2")" == *"00000419"* ]] || fail "no Russian layout asked for after the sign-in: $(layouts "$log2")"
pass "OK signs in: About closed, the Russian layout (00000419) asked for"
shot 06-identification

xdotool type --delay 60 "0417"
key Tab
xdotool type --delay 60 "Петров П.П."
sleep 0.3
shot 07-identified
key Return
sleep 1
read -r px py < <(probe cursor)
# Windows maps the normalised position back to dx * W / 65536 cut to a whole pixel: (1000, 120)
# on 1280 x 800 lands on (999, 119); a pixel either way of the target is the same movement.
if ((px < 999 || px > 1000 || py < 119 || py > 120)); then fail "the pointer is at ($px,$py), not at (1000,120)"; fi
pass "instruction screen; the pointer at ($px,$py) for (1000,120)"
shot 08-instruction
strip=$(desktop_pixels_in_taskbar_strip "$out/08-instruction.png")
[ "$strip" -eq 0 ] || fail "$strip pixels of the taskbar's strip show the desktop (08-instruction.png)"

# The examinee is at the station now: the window menu's "О программе" without Ctrl does nothing.
window_menu_last_item 08b-window-menu-examinee
sleep 3
window_gone "$about_title" || fail "the window menu's About opened without Ctrl in front of the examinee"
pass "without Ctrl the window menu's \"О программе\" does nothing in front of the examinee"

key F1
sleep 1
shot 09-task1
key 2
key Right
key 4
key Left
key Right
key Right
key 5
sleep 0.5
shot 10-answers
pass "F1, answers 2, 4 and 5 to tasks 1, 2 and 3, moves by the arrow keys"

# The time-out ends the test ($limit_ms ms after F1) with the end sound; keys no longer act.
played=$(cues "$log2")
WAIT=$((limit_ms / 1000 + 30)) wait_until more_than cues "$log2" "$played" || fail "no end sound after the time-out"
pass "the time-out plays the end sound"
key Left
key 1
sleep 0.5
shot 11-finished

# The operator opens the window menu with Ctrl held (a Ctrl+click on the title bar's icon): its
# "О программе" acts.
# (the maximized window's border is off the screen: its icon is at the screen's top left corner)
xdotool keydown ctrl
xdotool mousemove 10 9 click 1
xdotool keyup ctrl
sleep 0.5
shot 12-window-menu-with-ctrl
key Up
key Return
wait_until window_shown "$about_title" || fail "the window menu's About with Ctrl held did not open the About window"
pass "with Ctrl held the window menu's \"О программе\" opens the About window"
shot 13-about-with-ctrl
probe "close $about_title" >/dev/null
wait_until window_gone "$about_title" || fail "the About window did not close"

probe "close $title" >/dev/null
for _ in $(seq 300); do kill -0 "$spid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$spid" 2>/dev/null && fail "the test station did not close"
wait_until taskbar_shown || fail "the taskbar did not come back after the test station closed"
pass "closing the test station brings the taskbar back"

# ---- what the station kept: the results database and the report, where Windows users look ----
# (wine links the Documents folder to $HOME, hence find -L)
users="$WINEPREFIX/drive_c/users"
database=$(find "$users" -path '*/AppData/Local/ORVID-Figure/results.sqlite' | head -n1)
[ -n "$database" ] || fail "no results database under the local application data: $(find "$users" -name '*.sqlite')"
pass "results database in ${database#"$users/"}"
row=$(sqlite3 -separator '|' "$database" \
  "SELECT code, name, status, answered, current_task FROM examination ORDER BY id DESC LIMIT 1")
[ "$row" = "0417|Петров П.П.|complete|3|3" ] || fail "the database holds '$row'"
answers=$(sqlite3 -separator ':' "$database" \
  "SELECT task, answer FROM task_result WHERE examination_id = (SELECT max(id) FROM examination) AND answer > 0 ORDER BY task" | tr '\n' ' ')
[ "$answers" = "1:2 2:4 3:5 " ] || fail "the database holds the answers '$answers'"
pass "database: 0417, Петров П.П., complete, answers $answers"

report=$(find -L "$users" -path '*/Documents/ORVID-Figure/*' -type f | head -n1)
[ -n "$report" ] || fail "no report file in the documents folder"
pass "report file in ${report#"$users/"}"
text=$(tr -d '\r' <"$report")
grep -q $'\r$' "$report" || fail "the report's lines do not end with CR LF"
grep -qx 'Результаты выполнения теста "Фигуры"' <<<"$text" || fail "the report has no title"
grep -q '^Код: 0417  Имя: Петров П.П.  Дата ПФО: ' <<<"$text" || fail "the report has no identification line"
for line in '^ *2 +[0-9]+[.,][0-9]{2} +[1-5] +[+-] +1$' '^ *4 +[0-9]+[.,][0-9]{2} +[1-5] +[+-] +2$' \
            '^ *5 +[0-9]+[.,][0-9]{2} +[1-5] +[+-] +3$' '^ *-1 +[0-9]+[.,][0-9]{2} +[1-5] + +4$'; do
  grep -Eq "$line" <<<"$text" || fail "the report has no line matching '$line'"
done
[ "$(grep -Ec '^ *(-1|[1-5]) +[0-9]+[.,][0-9]{2} +[1-5] +[-+ ] +[0-9]+$' <<<"$text")" = 20 ] \
  || fail "the report does not list the 20 tasks"
# The database keeps the report's lines as a JSON array.
stored=$(sqlite3 "$database" "SELECT value FROM json_each((SELECT report FROM examination ORDER BY id DESC LIMIT 1)) ORDER BY key")
[ "$stored" = "$text" ] || fail "the report in the database differs from the report file"
pass "report: title, identification, the 20 tasks with answers 2, 4, 5; the same in the database"

# The same keys to the Linux station with the same clocks: the same report, line for line.
linux_report=$("${russian[@]}" "$report_reference" "$work/linux" 0417 "Петров П.П." F1 2 Right 4 Left Right Right 5) \
  || fail "the Linux station's reference report was not made"
diff -u --label "Linux: ${linux_report##*/}" --label "Windows: ${report##*/}" "$linux_report" <(tr -d '\r' <"$report") \
  >"$work/report.diff" || { cat "$work/report.diff"; fail "the Windows station's report differs from the Linux station's"; }
pass "the report file is line for line the Linux station's for the same keys and times ($(wc -l <"$linux_report") lines)"
echo "all passed; screenshots and logs in $work"
