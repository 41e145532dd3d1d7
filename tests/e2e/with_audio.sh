#!/usr/bin/env bash
# Runs a command with a sound server of its own whose only output is a null sink, so that the
# station's sounds go through a real audio device path on a machine without sound hardware.
#   with_audio.sh [--optional] command args...
# Exits 77 (the test is skipped) when pulseaudio is missing; with --optional the command then
# runs without a sound server.
. "$(dirname "$0")/../private_tmp.sh"  # a temporary folder of this test's own
set -euo pipefail
optional=0
if [ "${1:-}" = --optional ]; then
  optional=1
  shift
fi
if ! command -v pulseaudio >/dev/null 2>&1; then
  if [ "$optional" = 1 ]; then
    echo "note: pulseaudio is not installed: no sound device"
    exec "$@"
  fi
  echo "SKIPPED: pulseaudio is not installed (scripts/setup.sh installs it)"
  exit 77
fi
work=$(mktemp -d)
mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime" HOME="$work" PULSE_RUNTIME_PATH="$work/runtime/pulse"
pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --disallow-exit \
  -L "module-null-sink sink_name=station_null" -L module-native-protocol-unix \
  >"$work/pulseaudio.log" 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; rm -rf "$work"' EXIT
for _ in $(seq 100); do
  [ -S "$work/runtime/pulse/native" ] && break
  sleep 0.05
done
if [ ! -S "$work/runtime/pulse/native" ]; then
  echo "the sound server did not start:"; cat "$work/pulseaudio.log"; exit 1
fi
"$@"
