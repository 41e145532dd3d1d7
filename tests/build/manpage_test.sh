#!/usr/bin/env bash
# The manual page orvid-figure(1) describes every mode the program's --help lists, and man reads
# it without a warning.
#   manpage_test.sh <program> <manual page>
. "$(dirname "$0")/../private_tmp.sh"  # a temporary folder of this test's own
set -euo pipefail
program=$1
page=$2
fail() { echo "FAIL: $*"; exit 1; }
options=$("$program" --help | grep -o -- '--[a-z][a-z-]*' | sort -u)
[ -n "$options" ] || fail "--help lists no option"
# Each option has an entry of its own: a tag line after .TP. In the page's source a hyphen of an
# option is written \-.
tags=$(awk 'previous == ".TP" { print } { previous = $0 }' "$page")
missing=()
for option in $options; do
  grep -Eq -- "^\.[A-Z]*B[A-Z]* ${option//-/\\\\-}([[:space:]\"]|\$)" <<<"$tags" || missing+=("$option")
done
[ ${#missing[@]} -eq 0 ] || fail "the manual page does not describe ${missing[*]}"
echo "the manual page describes $(echo "$options" | wc -l) options: $(echo $options)"
if command -v man >/dev/null 2>&1; then
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "man warns: $warnings"
  echo "man reads it without a warning"
fi
