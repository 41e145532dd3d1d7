# Sourced by the Windows tests: what each of them needs to find and set up before it runs a
# Windows program under wine.
# skip MESSAGE ends the test as skipped (exit 77), unless the run requires it to run
# (scripts/test.sh under CI sets ORVID_REQUIRE_WINDOWS): "toolchain" requires the tests that need
# only MinGW and wine, "station" those of the Windows station's build too. Before sourcing, a test
# sets windows_test_needs to "toolchain" or "station".
skip() {
  case "${ORVID_REQUIRE_WINDOWS:-}:${windows_test_needs:-station}" in
    station:* | toolchain:toolchain)
      echo "FAILED: this run requires the test (ORVID_REQUIRE_WINDOWS=$ORVID_REQUIRE_WINDOWS), but: $*"
      exit 1 ;;
  esac
  echo "SKIPPED: $*"
  exit 77
}

# find_wine: sets wine (64-bit wine) and wineserver, or skips the test.
find_wine() {
  wine=$(command -v wine64 || true)
  if [ -z "$wine" ] && [ -x /usr/lib/wine/wine64 ]; then wine=/usr/lib/wine/wine64; fi
  [ -n "$wine" ] || skip "wine64 is not installed (scripts/setup.sh installs it)"
  wineserver=$(command -v wineserver || true)
  if [ -z "$wineserver" ] && [ -x /usr/lib/wine/wineserver ]; then wineserver=/usr/lib/wine/wineserver; fi
  [ -n "$wineserver" ] || skip "wineserver is not installed (scripts/setup.sh installs wine)"
}

# find_windows_program FILE: sets program_dir to the newest Windows program folder in dist/ of
# the source folder $src that holds FILE (orvid-figure.exe, say), or skips the test.
find_windows_program() {
  program_dir=$(ls -d "$src"/dist/orvid-figure-*-windows-x86_64 2>/dev/null | sort -V | tail -n1 || true)
  if [ -z "$program_dir" ] || [ ! -e "$program_dir/$1" ]; then
    skip "no Windows build in $src/dist (bash scripts/build-windows.sh makes it)"
  fi
}

# wine_home DIR: a Windows user of the test's own in DIR (its home, DIR/home, and its wine prefix,
# DIR/prefix), 64-bit, without wine's .NET and HTML installers or its trace. Wine hands the
# environment to Windows programs: Qt for Windows must pick its own platform and plugins, and the
# desktop's folders of the Linux user stay out of the test.
wine_home() {
  mkdir -p "$1/home"
  export HOME="$1/home" WINEPREFIX="$1/prefix" WINEARCH=win64
  export WINEDLLOVERRIDES="mscoree,mshtml=" WINEDEBUG=-all
  unset XDG_CONFIG_HOME XDG_DATA_HOME QT_QPA_PLATFORM QT_QPA_PLATFORM_PLUGIN_PATH QT_PLUGIN_PATH
}
