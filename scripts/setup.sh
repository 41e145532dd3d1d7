#!/usr/bin/env bash
# Installs, through apt-get, the Debian packages the station needs. Quiet and quick when
# everything is already present.
#   setup.sh          what building and running the station needs (scripts/run-station.sh)
#   setup.sh --test   that, and what the tests, benchmarks and the Windows cross-build need
#                     (scripts/test.sh)
set -euo pipefail

# Building and running the program.
run_packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libsqlite3-dev libqt6opengl6-dev libgl-dev
  qt6-qpa-plugins libqt6sql6-psql
  libsndfile1-dev
  libx11-dev libxtst-dev libxi-dev
  nettle-dev libpulse-dev
  fonts-liberation fonts-dejavu-core fonts-symbola
  qt6-translations-l10n
)

# The test suite, the benchmarks and the content generator.
test_packages=(
  git libgtest-dev libgmock-dev libbenchmark-dev
  libgif-dev
  xvfb xauth openbox xdotool x11-xkb-utils x11-utils imagemagick pulseaudio pulseaudio-utils
  libxdamage-dev
  g++-mingw-w64-i686 g++-mingw-w64-x86-64 wine64
  sqlite3 python3 desktop-file-utils
  poppler-utils
  postgresql openssl
  # The Windows station (scripts/build-windows.sh) and what a Windows desktop shows under wine;
  # the Russian locale, whose regional formats the stations of the tests use.
  nsis zip xz-utils fonts-wine locales
  # The Debian package (scripts/build-deb.sh) and its test in a clean Debian 12.
  dpkg-dev lintian appstream man-db debootstrap
)

case "${1:-}" in
  "") packages=("${run_packages[@]}") ;;
  --test) packages=("${run_packages[@]}" "${test_packages[@]}") ;;
  *) echo "usage: $0 [--test]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# The tests run stations in a Russian locale (ru_RU.UTF-8), as at a station in Russia.
if [ "${1:-}" = --test ] && ! locale -a 2>/dev/null | grep -qix 'ru_RU\.utf-\?8'; then
  echo "Making the locale ru_RU.UTF-8" >&2
  "${sudo_cmd[@]}" localedef -i ru_RU -f UTF-8 ru_RU.UTF-8
fi
