#!/usr/bin/env bash
# Runs a command on a fresh X server of its own: Xvfb with -noreset (a server that resets when its
# last client leaves drops the keyboard layouts), optionally with the openbox window manager.
#   with_xserver.sh [--wm] [--size WxHxD] -- command args...
# Exits 77 (the test is skipped) when a tool is missing.
. "$(dirname "$0")/../private_tmp.sh"  # a temporary folder of this test's own
set -euo pipefail
wm=0
size=1280x800x24
while [ $# -gt 0 ]; do
  case "$1" in
    --wm) wm=1 ;;
    --size) size=$2; shift ;;
    --) shift; break ;;
    *) break ;;
  esac
  shift
done
need=(Xvfb setxkbmap xdpyinfo)
[ "$wm" = 1 ] && need+=(openbox)
for tool in "${need[@]}"; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIPPED: $tool is not installed (scripts/setup.sh installs it)"
    exit 77
  fi
done

work=$(mktemp -d)
mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime"
xpid=
wmpid=
cleanup() {
  [ -n "$wmpid" ] && kill "$wmpid" 2>/dev/null || true
  [ -n "$xpid" ] && kill "$xpid" 2>/dev/null || true
  [ -n "$xpid" ] && wait "$xpid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# -displayfd picks a free display number, so tests can run side by side.
Xvfb -displayfd 3 -screen 0 "$size" -noreset -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xpid=$!
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  sleep 0.05
done
if [ ! -s "$work/display" ]; then
  echo "Xvfb did not start:"; cat "$work/xvfb.log"; exit 1
fi
export DISPLAY=":$(head -n1 "$work/display")"
unset WAYLAND_DISPLAY
export QT_QPA_PLATFORM=xcb
for _ in $(seq 100); do
  xdpyinfo >/dev/null 2>&1 && break
  sleep 0.05
done

if [ "$wm" = 1 ]; then
  openbox --sm-disable >"$work/openbox.log" 2>&1 &
  wmpid=$!
  for _ in $(seq 100); do
    xprop -root _NET_CLIENT_LIST 2>/dev/null | grep -q "window id" && break
    sleep 0.05
  done
fi

"$@"
