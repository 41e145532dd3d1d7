#!/usr/bin/env bash
# The Windows station under wine next to the Linux station on this machine, each on an X server of
# its own of the same size: from the start of the process to the first painted frame (the
# sign-in screen's button face in the middle of the screen) and one task step (a key press to the
# first changed pixels of the test screen). Prints both figures of both builds and their ratio,
# Windows under wine over Linux: the times depend on the machine, the ratio much less.
#   bench/windows/run.sh [runs]
# Needs the Linux build (scripts/build.sh, or $ORVID_BUILD_DIR) and the Windows build
# (scripts/build-windows.sh).
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
build=${ORVID_BUILD_DIR:-$here/build}
runs=${1:-10}
steps=$((runs * 2))
linux_app="$build/app/orvid-figure"
startup="$build/bench/station/station_startup_bench"
step="$build/bench/windows/step_bench"
program_dir=$(ls -d "$here"/dist/orvid-figure-*-windows-x86_64 2>/dev/null | sort -V | tail -n1 || true)
for f in "$linux_app" "$startup" "$step"; do
  [ -x "$f" ] || { echo "missing $f: build the station first (scripts/build.sh)" >&2; exit 1; }
done
[ -n "$program_dir" ] || { echo "no Windows build in dist/: run scripts/build-windows.sh" >&2; exit 1; }
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
work=$(mktemp -d)
trap 'WINEPREFIX="$work/prefix" "$wineserver" -k 2>/dev/null || true; rm -rf "$work"' EXIT

# The same road to the test screen on both: the About window through the window menu, OK, the
# examinee's code and name, Enter, F1.
cat >"$work/linux.sh" <<'EOF'
set -euo pipefail
mkdir -p "$WORK/config"
export XDG_CONFIG_HOME="$WORK/config" XDG_DATA_HOME="$WORK/data"
printf 'XDG_DOCUMENTS_DIR="%s"\n' "$WORK/documents" >"$WORK/config/user-dirs.dirs"
openbox --sm-disable >/dev/null 2>&1 &
sleep 1
"$STARTUP" "$APP" "$RUNS" | sed 's/^/  /'
"$APP" >/dev/null 2>&1 &
for _ in $(seq 100); do xdotool search --onlyvisible --name "^ORVID - " >/dev/null && break; sleep 0.1; done
sleep 1
# The window manager owns the window menu here: the station offers "О программе" in its own.
xdotool mousemove 640 400 click 3; sleep 0.5
xdotool mousemove 680 412 click 1; sleep 1
xdotool key Return; sleep 0.5
xdotool type B-1; xdotool key Tab; xdotool type Bench; xdotool key Return; sleep 1
xdotool key F1; sleep 1
"$STEP" "$STEPS" 0 100 1280 600
EOF
cat >"$work/windows.sh" <<'EOF'
set -euo pipefail
export HOME="$WORK/home" WINEPREFIX="$WORK/prefix" WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset QT_QPA_PLATFORM
mkdir -p "$HOME"
"$WINE" wineboot -i >/dev/null 2>&1
"$WINE" reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d orvid /f >/dev/null 2>&1
"$WINE" reg add 'HKCU\Software\Wine\Explorer\Desktops' /v orvid /d 1280x800 /f >/dev/null 2>&1
"$WINE" explorer /desktop=orvid,1280x800 >/dev/null 2>&1 &
sleep 3
printf '#!/bin/sh\ncd "%s" && exec "%s" orvid-figure.exe\n' "$DIR" "$WINE" >"$WORK/station.sh"
chmod +x "$WORK/station.sh"
"$STARTUP" "$WORK/station.sh" "$RUNS" | sed 's/^/  /'
"$WORK/station.sh" >/dev/null 2>&1 &
for _ in $(seq 300); do xdotool search --name "^ORVID - " >/dev/null 2>&1 && break; sleep 0.1; done
sleep 3
xdotool key alt+space; sleep 0.5
xdotool key Up Return; sleep 1
xdotool key Return; sleep 0.5
xdotool type B-1; xdotool key Tab; xdotool type Bench; xdotool key Return; sleep 1
xdotool key F1; sleep 1
"$STEP" "$STEPS" 0 100 1280 600
EOF

median() { awk '/Process start to first painted frame/ { print $8 }'; }
echo "== Linux build"
linux=$(WORK="$work/linux" APP="$linux_app" STARTUP="$startup" STEP="$step" RUNS="$runs" STEPS="$steps" \
  xvfb-run -a -s '-screen 0 1280x800x24 -noreset' bash "$work/linux.sh")
echo "$linux" | grep -v '^[0-9]'
echo "== Windows build under wine"
windows=$(WORK="$work" DIR="$program_dir" WINE="$wine" STARTUP="$startup" STEP="$step" RUNS="$runs" STEPS="$steps" \
  xvfb-run -a -s '-screen 0 1280x800x24 -noreset' bash "$work/windows.sh")
echo "$windows" | grep -v '^[0-9]'

linux_frame=$(echo "$linux" | median)
windows_frame=$(echo "$windows" | median)
read -r linux_step _ _ < <(echo "$linux" | grep -E '^[0-9.]+ [0-9.]+ [0-9.]+$' | tail -n1)
read -r windows_step _ _ < <(echo "$windows" | grep -E '^[0-9.]+ [0-9.]+ [0-9.]+$' | tail -n1)
echo
printf '%-36s %10s %10s %8s\n' "median on this machine" "Linux" "wine" "ratio"
awk -v l="$linux_frame" -v w="$windows_frame" 'BEGIN { printf "%-36s %8.1f ms %7.1f ms %7.2fx\n", "start to first painted frame", l, w, w / l }'
awk -v l="$linux_step" -v w="$windows_step" 'BEGIN { printf "%-36s %8.1f ms %7.1f ms %7.2fx\n", "one task step (key to new pixels)", l, w, w / l }'
