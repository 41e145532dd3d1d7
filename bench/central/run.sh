#!/usr/bin/env bash
# Builds the benchmark and runs it beside a PostgreSQL server of its own.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${BUILD_DIR:-$root/build}
cmake --build "$build" --target bench_central >/dev/null
exec bash "$root/tests/central/with_postgres.sh" "$build/bench/central/bench_central" "$@"
