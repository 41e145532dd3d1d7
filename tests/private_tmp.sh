#!/usr/bin/env bash
# Runs a command in a temporary folder of its own, as every test program does (private_tmp.cpp):
# a new folder under $TMPDIR (or /tmp) is the command's TMPDIR, removed when it ends. Where one is
# already made (ORVID_TEST_TMPDIR), the command runs as it is.
#   private_tmp.sh command args...
# A test script sourced it at its top, before anything else:
#   . "$(dirname "$0")/../private_tmp.sh"
# runs itself again that way.
if [ "${BASH_SOURCE[0]}" != "$0" ]; then
  [ -n "${ORVID_TEST_TMPDIR:-}" ] || exec bash "${BASH_SOURCE[0]}" bash "$0" "$@"
  return 0
fi
set -euo pipefail
[ -z "${ORVID_TEST_TMPDIR:-}" ] || exec "$@"
parent=${TMPDIR:-/tmp}
folder=$(mktemp -d "$parent/orvid-test.XXXXXX") || {
  echo "cannot make a temporary folder of this test's own in $parent" >&2
  exit 1
}
trap 'rm -rf "$folder"' EXIT
export TMPDIR="$folder" ORVID_TEST_TMPDIR="$folder"
status=0
"$@" || status=$?
exit "$status"
