#!/usr/bin/env bash
# The results window end to end on a real X server with a window manager (run by
# with_xserver.sh --wm): `orvid-figure --results` over an archive kept by examinations, a
# screenshot checked by its pixels, a station keeping another examination while the window is
# open, F5, and --export-pdf on the same archive.
#   results_e2e.sh <orvid-figure> <driver> <output dir> [archive of the station's end-to-end run]
set -euo pipefail
app=$1
driver=$2
out=$3
station_archive=${4:-}
for tool in xdotool import convert pdftotext; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIPPED: $tool is not installed (scripts/setup.sh installs it)"
    exit 77
  fi
done
rm -rf "$out"
mkdir -p "$out/config/ORVID" "$out/data" "$out/reports" "$out/fallback"
export XDG_CONFIG_HOME="$out/config" XDG_DATA_HOME="$out/data" XDG_CACHE_HOME="$out/cache"
# The fallback databases the program looks for are the test's own: the system's temporary folder
# holds other tests' folders of the same name while the suite runs.
export TMPDIR="$out/fallback"
# The program sees the regional formats of a Russian desktop.
ru() { LANG=ru_RU.UTF-8 "$@"; }
db="$out/data/results.sqlite"
printf '[archive]\ndatabasePath=%s\nresultsFolder=%s\n' "$db" "$out/reports" >"$out/config/ORVID/ORVID-Figure.conf"

ORVID_WAIT_SECONDS=10
# shellcheck source=../e2e/script_steps.sh
. "$(dirname "$0")/../e2e/script_steps.sh"
fail() {
  echo "FAIL: $*"
  import -window root "$out/failure.png" 2>/dev/null || true
  echo "screenshots in $out"
  exit 1
}
shot() { import -window root "$out/$1.png"; }
count_colour() {  # png colour: pixels of exactly that colour on the whole screenshot
  convert "$out/$1.png" -fill black +opaque "$2" -fill white -opaque "$2" -format "%[fx:mean*w*h]" info: | cut -d. -f1
}

# ---- the archive: the station's own end-to-end run's where that run kept one, and then the
# worked example of the report kept through the station's core and archive, the newest ----
station_count=0
if [ -n "$station_archive" ] && [ -s "$station_archive" ]; then
  cp "$station_archive" "$db"
  station_count=$("$app" --list | grep -c "^ *[0-9]" || true)
  pass "archive of the station's end-to-end run: $station_count examination(s)"
fi
"$driver" "$db" "$out/reports" "$out/fallback" complete || fail "the examination was not kept"
pass "the worked example kept through the station's core and archive"
count_before=$("$app" --list | grep -c "завершено" || true)
[ "$count_before" -ge 1 ] || fail "no complete examination in the archive"

# ---- the window ----
ru "$app" --results >"$out/app.log" 2>&1 &
apid=$!
pids+=($apid)
# Found by the Latin start of its title: the rest is matched as bytes in the test's C locale.
window() { xdotool search --onlyvisible --name "^ORVID-Figure" | head -n1; }
wait_until window || fail "the results window did not appear"
sleep 1
shot 01-results
read -r w h < <(xdotool getwindowgeometry "$(window)" | awk '/Geometry/ {split($2, a, "x"); print a[1], a[2]}')
((w >= 1200 && h >= 700)) || fail "the window is not maximized (${w}x${h})"
pass "the results window opens maximized (${w}x${h})"
# The window plays nothing: neither the sound decoder's library (with its codecs) nor the sound
# server's client is loaded into it.
program=$(pgrep -P "$apid" -x orvid-figure || echo "$apid")
sound_libs=$(grep -oE 'lib(sndfile|pulse-simple|pulse|FLAC|vorbis|opus|mpg123)[^/ ]*\.so[.0-9]*' \
  "/proc/$program/maps" | sort -u | paste -sd' ' || true)
[ -z "$sound_libs" ] || fail "the results window loaded sound libraries: $sound_libs"
pass "the results window loads no sound library"
# The newest examination is chosen. The station's own runs (of a later day) lie above the worked
# example (of 15 March 2024): choose it, a row of 20 pixels below each of them.
if ((station_count > 0)); then
  xdotool mousemove 300 $((111 + 20 * station_count)) click 1
  sleep 1
  shot 01-results
fi
# The worked example's charts show right (green) and wrong (red) answers.
green=$(count_colour 01-results "#1B5E20")
red=$(count_colour 01-results "#C62828")
((green > 2000)) || fail "no bars of right answers on the screen ($green pixels)"
((red > 500)) || fail "no bars of wrong answers on the screen ($red pixels)"
pass "the chosen examination's chart: $green px of right and $red px of wrong answers"

# ---- a station keeps another examination while the window is open, then F5 ----
"$driver" "$db" "$out/reports" "$out/fallback" interrupted || fail "the station was held up by the open window"
pass "a station keeps an examination beside the open window"
xdotool windowactivate --sync "$(window)" 2>/dev/null || true
xdotool key --window "$(window)" F5
sleep 1
shot 02-after-f5
kill -0 "$apid" 2>/dev/null || fail "the window closed after F5"
# The examination chosen before stays chosen; the new (interrupted) one is the newest, on top of
# the list. Its first five answers hold one wrong: fewer red pixels once it is chosen.
red_kept=$(count_colour 02-after-f5 "#C62828")
((red_kept == red)) || fail "F5 changed the chosen examination ($red_kept red px, before $red)"
xdotool mousemove 300 111 click 1
sleep 1
shot 03-new-chosen
red2=$(count_colour 03-new-chosen "#C62828")
((red2 > 0 && red2 < red)) || fail "F5 did not bring in the new examination ($red2 red px, before $red)"
pass "F5 lists the new examination, the chosen one stays chosen"
[ "$("$app" --list | grep -c "прервано" || true)" -ge 1 ] || fail "the interrupted examination is not listed"

# ---- an examination in progress beside the open window: its progress, not its key ----
# The station's record of a test still running (its first five answers, one of them wrong). The
# window stands within the examinee's reach: the running examination's charts show its answers
# in one neutral colour, none of right (green) or wrong (red).
"$driver" "$db" "$out/reports" "$out/fallback" running || fail "the running examination was not kept"
[ "$("$app" --list | grep -c "идёт" || true)" -ge 1 ] || fail "the running examination is not listed"
xdotool windowactivate --sync "$(window)" 2>/dev/null || true
xdotool key --window "$(window)" F5
# The newest of the driver's (of 2024), below the station's own runs of today: chosen once F5 has
# listed it, and shown once its answers are on the screen.
running_shown() {
  xdotool mousemove 300 $((111 + 20 * station_count)) click 1
  shot 04-running-chosen
  (($(count_colour 04-running-chosen "#607D8B") > 200))
}
wait_until running_shown || fail "the running examination's answers are not on the screen"
green_running=$(count_colour 04-running-chosen "#1B5E20")
red_running=$(count_colour 04-running-chosen "#C62828")
answered_running=$(count_colour 04-running-chosen "#607D8B")
((green_running == 0 && red_running == 0)) ||
  fail "the running examination shows right/wrong ($green_running green px, $red_running red px)"
pass "an examination in progress shows $answered_running px of answers, none marked right or wrong"

# ---- the same page as a PDF without a display ----
id=$("$app" --list | awk '/К-25/ && /завершено/ {print $1; exit}')
ru env -u DISPLAY "$app" --export-pdf "$id" "$out/exam.pdf" >"$out/pdf.log" 2>&1 || fail "--export-pdf: $(cat "$out/pdf.log")"
pdftotext -layout "$out/exam.pdf" - | grep -q "N+ ответов = 11 (из 15)" || fail "the PDF lacks the report's result line"
pass "--export-pdf writes the report as text"

xdotool windowactivate --sync "$(window)" 2>/dev/null || true
xdotool key alt+F4
for _ in $(seq 100); do
  kill -0 "$apid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$apid" 2>/dev/null && fail "the window did not close"
pass "the window closes"
echo "all passed; screenshots in $out"
