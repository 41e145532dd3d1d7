# What the end-to-end scripts share, sourced by them: the programs they start ended with them, a
# passed step's line and a wait for a condition. ORVID_WAIT_SECONDS (set by the script before
# sourcing) is how long a wait lasts.

# The process ids a script puts in pids are killed when it exits.
pids=()
kill_started() {
  for p in "${pids[@]}"; do kill -9 "$p" 2>/dev/null || true; done
}
trap kill_started EXIT

pass() { echo "ok   $*"; }

# Retries a command every 50 ms until it succeeds, for up to ORVID_WAIT_SECONDS (30 by default).
wait_until() {
  local tries=$((${ORVID_WAIT_SECONDS:-30} * 20))
  for _ in $(seq "$tries"); do
    if "$@" >/dev/null 2>&1; then return 0; fi
    sleep 0.05
  done
  "$@" >/dev/null 2>&1
}
