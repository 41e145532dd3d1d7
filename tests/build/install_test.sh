#!/usr/bin/env bash
# The installation puts the program, its desktop entry and its icon in place, and the installed
# program runs.
#   install_test.sh <build folder> <work folder>
. "$(dirname "$0")/../private_tmp.sh"  # a temporary folder of this test's own
set -euo pipefail
build=$1
prefix=$2/prefix
rm -rf "$prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null
fail() { echo "FAIL: $*"; exit 1; }
for file in bin/orvid-figure share/applications/orvid-figure.desktop \
            share/applications/orvid-figure-results.desktop \
            share/icons/hicolor/32x32/apps/orvid-figure.png; do
  [ -f "$prefix/$file" ] || fail "$file was not installed"
done
[ -x "$prefix/bin/orvid-figure" ] || fail "the program is not executable"
for entry in orvid-figure orvid-figure-results; do
  desktop-file-validate "$prefix/share/applications/$entry.desktop" ||
    fail "the desktop entry $entry is not valid"
  grep -qx 'Icon=orvid-figure' "$prefix/share/applications/$entry.desktop" ||
    fail "the desktop entry $entry does not name the icon"
done
grep -qx 'Exec=orvid-figure --results' "$prefix/share/applications/orvid-figure-results.desktop" ||
  fail "the results entry does not open the results window"
grep -qx 'Exec=orvid-figure' "$prefix/share/applications/orvid-figure.desktop" ||
  fail "the desktop entry does not start the program"
"$prefix/bin/orvid-figure" --version | grep -q '^ORVID-Figure ' || fail "the installed program does not run"
echo "installed: program, desktop entries, icon"
