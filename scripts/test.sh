#!/usr/bin/env bash
# The whole test suite, in timed phases (a table of their times closes the run):
#   setup      the Debian packages of scripts/setup.sh --test
#   build      everything with warnings as errors, in build/ (or $ORVID_BUILD_DIR)
#   windows    the station for Windows (scripts/build-windows.sh), whenever Qt for Windows is at
#              hand: in its cache folder or as a matching prebuilt cache archive; never Qt's own
#              build from source, which takes hours
#   tests      every test (the Windows ones under wine)
#   sanitizers the suites of the core, the content, the archive, the centre, the results window,
#              the station's wiring and the sound player built once more with AddressSanitizer
#              and UndefinedBehaviorSanitizer (in build-sanitize/, or $ORVID_SANITIZE_BUILD_DIR;
#              the tests labelled "sanitized")
#   threads    the suites whose work crosses threads (the archive's writer, the centre's
#              delivery, the sign-in check, the results window's reads, the sound player) built
#              with ThreadSanitizer (in build-tsan/, or $ORVID_TSAN_BUILD_DIR; the tests labelled
#              "threads"); see cmake/tsan/tsan_runtime.cpp for what it leaves to Qt
#   package    the Debian package (scripts/build-deb.sh, in build-deb/) checked by lintian, then
#              installed, run, upgraded, removed and purged in a clean Debian 12 (a debootstrap
#              kept in build-deb/chroot/ for later runs; ORVID_TEST_PACKAGE=0 leaves it out)
# The two sanitizer builds are at -O1 and build only the programs their tests run.
# A failing phase fails the run; the phases after it still run. With CI set, a Windows test that
# is skipped fails: the MinGW core and backend tests always, the station's own whenever Qt for
# Windows is at hand.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${ORVID_BUILD_DIR:-$here/build}
sanitize_build=${ORVID_SANITIZE_BUILD_DIR:-$here/build-sanitize}
tsan_build=${ORVID_TSAN_BUILD_DIR:-$here/build-tsan}
extra=${ORVID_CMAKE_ARGS:-}

status=0
summary=()
run_started=$(date +%s)
minutes() { printf '%d:%02d' $(($1 / 60)) $(($1 % 60)); }
# The processor time (user and system, in seconds) of this script's finished children: on a busy
# machine it tells what a phase costs better than the time on the clock.
ticks=$(getconf CLK_TCK)
cpu_seconds() { awk -v t="$ticks" '{ print int(($16 + $17) / t) }' "/proc/$$/stat"; }
run_cpu=$(cpu_seconds)
print_summary() {
  echo
  echo "== Time per phase (min:s on the clock, and processor time of all cores)"
  local line
  for line in "${summary[@]}"; do echo "   $line"; done
  printf '   %-12s %7s  cpu %7s\n' total "$(minutes $(($(date +%s) - run_started)))" \
    "$(minutes $(($(cpu_seconds) - run_cpu)))"
}
trap print_summary EXIT
# phase NAME COMMAND...: runs one phase, timed; returns its exit status and marks the run failed
# when it fails.
phase() {
  local name=$1 started cpu rc=0 result
  shift
  started=$(date +%s)
  cpu=$(cpu_seconds)
  echo
  echo "== [$name] $(date +%H:%M:%S)"
  "$@" || rc=$?
  result=ok
  [ "$rc" -eq 0 ] || { result="FAILED ($rc)"; status=1; }
  summary+=("$(printf '%-12s %7s  cpu %7s  %s' "$name" "$(minutes $(($(date +%s) - started)))" \
    "$(minutes $(($(cpu_seconds) - cpu)))" "$result")")
  return "$rc"
}
skipped_phase() { summary+=("$(printf '%-12s %7s  skipped: %s' "$1" - "$2")"); }

phase setup bash "$here/scripts/setup.sh" --test || exit 1

# The package's clean Debian 12 is made beside the builds (it waits on the network and the disk,
# they on the processors); the package phase waits for it.
deb_build=${ORVID_DEB_BUILD_DIR:-$here/build-deb}
chroot_base_pid=""
if [ "${ORVID_TEST_PACKAGE:-1}" != 0 ]; then
  mkdir -p "$deb_build/chroot"
  bash "$here/tests/package/deb_chroot_test.sh" --base "$deb_build/chroot" \
    >"$deb_build/chroot-base.log" 2>&1 &
  chroot_base_pid=$!
fi

# Line tables only (-g1): a failing test's backtrace has its files and lines, and the build takes a
# fifth less time than with full debugging information; the code generated is the same.
build_all() {
  ORVID_CMAKE_ARGS="-DORVID_BUILD_TESTS=ON -DORVID_WERROR=ON -DORVID_LINE_TABLES=ON $extra" \
    bash "$here/scripts/build.sh"
}
phase build build_all || true

# The Windows station, when Qt for Windows needs no build from source.
export ORVID_REQUIRE_WINDOWS=""
[ -n "${CI:-}" ] && ORVID_REQUIRE_WINDOWS=toolchain
if windows_cache=$(bash "$here/scripts/build-windows.sh" --cache-status); then
  echo "$windows_cache"
  [ -n "${CI:-}" ] && ORVID_REQUIRE_WINDOWS=station
  phase windows bash "$here/scripts/build-windows.sh" || true
else
  echo "$windows_cache: the Windows station's tests are skipped (scripts/build-windows.sh builds it)"
  skipped_phase windows "no Qt for Windows at hand"
fi

# One test more than processors: the two stations' whole examination, started first, waits through
# its seven minutes for the clock and takes next to no processor time.
phase tests ctest --test-dir "$build" --output-on-failure -j"$(($(nproc) + 1))" --timeout 900 || true

sanitizers() {
  ORVID_BUILD_DIR=$sanitize_build \
  ORVID_CMAKE_ARGS="-DORVID_BUILD_TESTS=ON -DORVID_WERROR=ON -DORVID_SANITIZE=ON $extra" \
    bash "$here/scripts/build.sh" sanitized-tests &&
  ctest --test-dir "$sanitize_build" -L sanitized --output-on-failure -j"$(nproc)" --timeout 600
}
phase sanitizers sanitizers || true

# Without address-space randomization: on kernels with many random bits GCC 12's
# ThreadSanitizer finds no room for its shadow memory ("unexpected memory mapping"); the build
# too, as it runs the test programs to list their tests.
threads() {
  ORVID_BUILD_DIR=$tsan_build \
  ORVID_CMAKE_ARGS="-DORVID_BUILD_TESTS=ON -DORVID_WERROR=ON -DORVID_TSAN=ON $extra" \
    setarch "$(uname -m)" -R bash "$here/scripts/build.sh" thread-tests &&
  setarch "$(uname -m)" -R \
    ctest --test-dir "$tsan_build" -L threads --output-on-failure -j"$(nproc)" --timeout 900
}
phase threads threads || true

package() {
  local deb previous
  # Made beside the builds; a failure there is the chroot test's own to report, as it tries again.
  if [ -n "$chroot_base_pid" ]; then
    wait "$chroot_base_pid" || true
    cat "$deb_build/chroot-base.log"
  fi
  ORVID_DEB_BUILD_DIR=$deb_build bash "$here/scripts/build-deb.sh" --lintian || return 1
  deb=$(ls -t "$here"/dist/orvid-figure_*.deb | head -n1)
  # The same program as an earlier version, for the upgrade.
  ORVID_DEB_BUILD_DIR=$deb_build ORVID_DEB_DIST=$deb_build/previous \
    ORVID_DEB_VERSION="$(dpkg-deb -f "$deb" Version)~previous" bash "$here/scripts/build-deb.sh" || return 1
  previous=$(ls -t "$deb_build"/previous/orvid-figure_*.deb | head -n1)
  local rc=0
  bash "$here/tests/package/deb_chroot_test.sh" "$here" "$deb" "$previous" "$deb_build/chroot" || rc=$?
  # Skipped (not root, no debootstrap): a failure only under CI.
  if [ "$rc" -eq 77 ] && [ -z "${CI:-}" ]; then rc=0; fi
  return "$rc"
}
if [ "${ORVID_TEST_PACKAGE:-1}" != 0 ]; then
  phase package package || true
else
  skipped_phase package "ORVID_TEST_PACKAGE=0"
fi

exit "$status"
