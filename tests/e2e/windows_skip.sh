# Sourced by the Windows tests. skip MESSAGE ends the test as skipped (exit 77), unless the run
# requires it to run (scripts/test.sh under CI sets ORVID_REQUIRE_WINDOWS): "toolchain" requires
# the tests that need only MinGW and wine, "station" those of the Windows station's build too.
# Before sourcing, a test sets windows_test_needs to "toolchain" or "station".
skip() {
  case "${ORVID_REQUIRE_WINDOWS:-}:${windows_test_needs:-station}" in
    station:* | toolchain:toolchain)
      echo "FAILED: this run requires the test (ORVID_REQUIRE_WINDOWS=$ORVID_REQUIRE_WINDOWS), but: $*"
      exit 1 ;;
  esac
  echo "SKIPPED: $*"
  exit 77
}
