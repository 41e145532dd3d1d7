#!/usr/bin/env bash
# Builds the norms benchmark and runs it beside a PostgreSQL server of its own, so that it also
# measures the centre's aggregate over 100 000 examinations.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${BUILD_DIR:-$root/build}
cmake --build "$build" --target bench_norms >/dev/null
exec bash "$root/tests/central/with_postgres.sh" "$build/bench/results/bench_norms" "$@"
