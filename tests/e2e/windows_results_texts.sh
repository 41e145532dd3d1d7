#!/usr/bin/env bash
# Qt's own texts in Russian in the Windows program (run by with_xserver.sh, under wine in a
# Russian locale): the program folder as it ships (its qt.conf and translations/qtbase_ru.qm),
# with the results window of results_texts.exe beside orvid-figure.exe, which reads back what Qt
# shows. The search field's own menu, opened by a real right click, and a box with Qt's standard
# buttons speak Russian; the same folder without qtbase_ru.qm shows them in English and the
# program says on its error output that the translations are missing, so the Russian comes from
# the shipped file.
#   windows_results_texts.sh <source dir> <work dir> [<Windows build dir>]
# Exits 77 (the test is skipped) when there is no Windows build (scripts/build-windows.sh makes
# one) or a tool is missing.
set -euo pipefail
src=$1
work=$2
winbuild=${3:-${ORVID_WINDOWS_BUILD_DIR:-$src/build-windows}}

windows_test_needs=station
. "$src/tests/e2e/windows_common.sh"
find_windows_program orvid-figure.exe
texts_exe=$(find "$winbuild" -name results_texts.exe -type f 2>/dev/null | head -n1 || true)
[ -n "$texts_exe" ] || skip "no Windows build of results_texts.exe in $winbuild (bash scripts/build-windows.sh makes it)"
find_wine
for tool in xdotool import; do
  command -v "$tool" >/dev/null 2>&1 || skip "$tool is not installed"
done

rm -rf "$work"
mkdir -p "$work/screens"
wine_home "$work"
russian=(env LC_ALL=ru_RU.UTF-8 LANG=ru_RU.UTF-8)
desktop_size=1280x800
title='ORVID-Figure — результаты'

pids=()
cleanup() {
  for p in "${pids[@]}"; do { kill -9 "$p" && wait "$p"; } 2>/dev/null || true; done
  "$wineserver" -k 2>/dev/null || true
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  import -window root "$work/screens/failure.png" 2>/dev/null || true
  echo "screenshots and logs in $work"
  exit 1
}
pass() { echo "ok   $*"; }
wait_until() {
  local tries=$(( ${WAIT:-20} * 10 ))
  for _ in $(seq "$tries"); do
    if "$@" >/dev/null 2>&1; then return 0; fi
    sleep 0.1
  done
  "$@" >/dev/null 2>&1
}

"${russian[@]}" "$wine" wineboot -i >"$work/wineboot.log" 2>&1 || fail "wineboot failed (see $work/wineboot.log)"
"${russian[@]}" "$wine" explorer "/desktop=orvid,$desktop_size" >"$work/explorer.log" 2>&1 &
pids+=($!)

# ask COMMAND: the results window's answer to one command of results_texts.exe.
ask() {
  echo "$1" >&"${TEXTS[1]}"
  local line
  read -r -t 20 line <&"${TEXTS[0]}" || fail "results_texts.exe does not answer '$1' (see $log)"
  echo "${line%$'\r'}"
}
window_active() { [ "$(ask window)" = "$title" ]; }
popup_open() { [ "$(ask popup)" != none ]; }

# run FOLDER NAME: the results window from the program folder FOLDER; reads the search field's
# menu and the standard buttons into $menu and $buttons, its error output into $log.
run() {
  local folder=$1 name=$2 pid
  log="$work/$name.log"
  coproc TEXTS { cd "$folder" && exec "${russian[@]}" "$wine" results_texts.exe --results 2>"$log"; }
  pid=$TEXTS_PID
  pids+=("$pid")
  WAIT=90 wait_until window_active || fail "$name: the results window did not become active: '$(ask window)'"
  local x y
  read -r x y <<<"$(ask focus)"
  [[ "$x" =~ ^[0-9]+$ ]] || fail "$name: nothing has the keyboard focus"
  # The focus is in the search field; a right click there opens its own menu.
  xdotool mousemove "$x" "$y" click 3
  wait_until popup_open || fail "$name: the right click opened no menu"
  sleep 0.5
  import -window root "$work/screens/$name-menu.png"
  menu=$(ask popup)
  xdotool key Escape
  buttons=$(ask box)
  ask quit >/dev/null
  # (bash forgets the coprocess's variables once it has ended)
  for _ in $(seq 200); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$pid" 2>/dev/null && fail "$name: the results window did not close"
  wait "$pid" 2>/dev/null || true
}

# ---- the program folder as it ships ----
app="$work/app"
cp -r "$program_dir" "$app"
cp "$texts_exe" "$app/results_texts.exe"
run "$app" shipped
for item in "Отменить действие" "Копировать" "Вставить" "Выделить всё"; do
  [[ "|$menu|" == *"|$item|"* ]] || fail "the search field's menu has no \"$item\": $menu"
done
pass "the search field's menu in Russian: $menu"
[ "$buttons" = "Да|Нет|Отмена" ] || fail "Qt's standard buttons read '$buttons', not 'Да|Нет|Отмена'"
pass "Qt's standard buttons in Russian: $buttons"
! grep -q 'qtbase_ru' "$log" || fail "the shipped program says: $(cat "$log")"
pass "the shipped program loads its translations without a word"

# ---- the same folder without Qt's translations: English, and said so ----
bare="$work/bare"
cp -r "$app" "$bare"
rm "$bare/translations/qtbase_ru.qm"
run "$bare" without-translations
[[ "|$menu|" == *"|Copy|"* ]] || fail "without qtbase_ru.qm the menu still reads '$menu'"
[ "$buttons" = "Yes|No|Cancel" ] || fail "without qtbase_ru.qm the buttons read '$buttons'"
said="Переводы Qt (qtbase_ru.qm) не найдены в «Z:${bare//\//\\}\\translations»"
grep -qF "$said" "$log" || fail "without qtbase_ru.qm the program does not say '$said': $(cat "$log")"
pass "without qtbase_ru.qm: '$menu', '$buttons', and the program says: $(tr -d '\r' <"$log" | head -n1)"
echo "all passed; screenshots and logs in $work"
