#!/usr/bin/env bash
# The Windows installer under wine, silently, once per install mode: for the current user and for
# all users it puts the program folder in place with a Start-menu entry and an entry in "Apps and
# features"; the installed console program answers; the uninstaller named in that entry removes
# all of it and nothing of the user's own (a results database, a file of the user's in the
# program folder).
#   windows_installer.sh <source dir> <work dir> [<setup.exe>]
# Exits 77 (the test is skipped) when there is no installer (scripts/build-windows.sh makes it)
# or wine64 is missing.
. "$(dirname "$0")/../private_tmp.sh"  # a temporary folder of this test's own
set -euo pipefail
src=$1
work=$2
setup=${3:-$(ls "$src"/dist/orvid-figure-*-setup.exe 2>/dev/null | sort -V | tail -n1 || true)}
windows_test_needs=station
. "$src/tests/e2e/windows_common.sh"
[ -n "$setup" ] && [ -e "$setup" ] || skip "no Windows installer in $src/dist (bash scripts/build-windows.sh makes it)"
find_wine

rm -rf "$work"
wine_home "$work"
trap '"$wineserver" -k 2>/dev/null || true' EXIT

fail() { echo "FAIL: $*"; exit 1; }
pass() { echo "ok   $*"; }
# Runs a Windows program and waits for it and everything it started (an uninstaller runs from a
# copy of itself).
run() { "$wine" "$@"; "$wineserver" -w; }
# The values of a registry key, one "name<TAB>data" line each; nothing when there is no such key.
reg_key() {
  "$wine" reg query "$1" 2>/dev/null | tr -d '\r' |
    awk '$2 ~ /^REG_/ { name = $1; $1 = ""; $2 = ""; sub(/^ +/, ""); print name "\t" $0 }'
}
value_of() { awk -F '\t' -v v="$2" '$1 == v { print $2 }' <<<"$1"; }
shortcut_name='ORVID Фигуры.lnk'
uninstall_key='Software\Microsoft\Windows\CurrentVersion\Uninstall\ORVID-Figure'

"$wine" wineboot -i >"$work/wineboot.log" 2>&1 || fail "wineboot failed"
# The Windows folders of this prefix, as Unix paths: local application data, roaming application
# data, program files, the data of all users.
mapfile -t folders < <("$wine" cmd /c 'echo %LOCALAPPDATA%&echo %APPDATA%&echo %ProgramFiles%&echo %ProgramData%' 2>/dev/null | tr -d '\r')
mapfile -t folders < <("$wine" winepath -u "${folders[@]}" 2>/dev/null | tr -d '\r')
[ "${#folders[@]}" = 4 ] || fail "the prefix's folders are unknown: ${folders[*]}"
local_data=${folders[0]} roaming=${folders[1]} program_files=${folders[2]} all_users=${folders[3]}
expected=$(mktemp)
# The files of the program folder, as the installer should leave them (and its uninstaller).
if [ -d "$src/dist" ]; then
  folder=$(ls -d "$src"/dist/orvid-figure-*-windows-x86_64 2>/dev/null | sort -V | tail -n1 || true)
fi
folder=${ORVID_PROGRAM_FOLDER:-${folder:-}}

for mode in CurrentUser AllUsers; do
  echo "== /S /$mode"
  if [ "$mode" = CurrentUser ]; then
    root=HKCU programs="$local_data/Programs" menu="$roaming/Microsoft/Windows/Start Menu/Programs"
  else
    root=HKLM programs="$program_files" menu="$all_users/Microsoft/Windows/Start Menu/Programs"
  fi
  run "$setup" /S "/$mode"
  entry=$(reg_key "$root\\$uninstall_key")
  location=$(value_of "$entry" InstallLocation)
  [ -n "$location" ] || fail "$mode: no uninstall entry under $root"
  dir=$("$wine" winepath -u "$location" 2>/dev/null | tr -d '\r')
  [ "$dir" = "$programs/ORVID-Figure" ] || fail "$mode: installed in '$dir', not in $programs/ORVID-Figure"
  [ -e "$dir/orvid-figure.exe" ] && [ -e "$dir/uninstall.exe" ] || fail "$mode: the program or its uninstaller is missing in $dir"
  if [ -n "$folder" ]; then
    diff <(cd "$folder" && find . -type f | sort) <(cd "$dir" && find . -type f ! -name uninstall.exe | sort) \
      || fail "$mode: the installed files differ from the program folder"
  fi
  [ -e "$menu/$shortcut_name" ] || fail "$mode: no Start-menu entry in $menu"
  pass "$mode: installed in ${dir#"$WINEPREFIX/"}, Start-menu entry, uninstall entry under $root"
  [ -n "$(value_of "$entry" DisplayVersion)" ] || fail "$mode: the uninstall entry has no version"
  if [ -e "$dir/orvid-figure.com" ]; then
    # The archive's listing runs without a display and ends by itself.
    answer=$( (cd "$dir" && timeout 120 "$wine" orvid-figure.com --list 2>&1) | tr -d '\r' | head -n1 || true)
    [ -n "$answer" ] || fail "$mode: the installed console program does not answer --list"
    pass "$mode: the installed program answers --list: $answer"
  fi

  # What the user keeps: the results, and a file of the user's own in the program folder.
  data="$local_data/ORVID-Figure"
  mkdir -p "$data"
  echo kept >"$data/results.sqlite"
  echo mine >"$dir/notes.txt"
  uninstall=$(value_of "$entry" QuietUninstallString)
  [[ "$uninstall" == *uninstall.exe* ]] || fail "$mode: no quiet uninstall command: '$uninstall'"
  exe=$(sed 's/^"\([^"]*\)".*/\1/' <<<"$uninstall")
  args=$(sed 's/^"[^"]*" *//' <<<"$uninstall")
  # shellcheck disable=SC2086
  run "$exe" $args
  [ -z "$(reg_key "$root\\$uninstall_key")" ] || fail "$mode: the uninstall entry is still there"
  [ ! -e "$menu/$shortcut_name" ] || fail "$mode: the Start-menu entry is still there"
  left=$(cd "$dir" && find . -type f | sort | tr '\n' ' ')
  [ "$left" = "./notes.txt " ] || fail "$mode: the uninstaller left '$left' (only the user's notes.txt should stay)"
  [ "$(cat "$data/results.sqlite")" = kept ] || fail "$mode: the uninstaller touched the results"
  rm -rf "$dir" "$data"
  pass "$mode: uninstalled: program, Start-menu entry and uninstall entry gone; the user's files kept"
done
echo "all passed"
