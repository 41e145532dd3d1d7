#!/usr/bin/env bash
# Builds the station for 64-bit Windows on Debian and packs it in dist/:
#   dist/orvid-figure-<version>-windows-x86_64/      the program with every DLL and plugin it needs
#   dist/orvid-figure-<version>-windows-x86_64.zip   the same folder, zipped
#   dist/orvid-figure-<version>-setup.exe            an installer (per user or for all users)
#
# Debian has no Qt for MinGW, so Qt 6.4 is cross-built here once from Debian's own qt6-base source
# package (with SQLite from Debian's sqlite3 source package) and kept in a cache folder outside the
# work tree; later runs reuse it. The first run from source takes long: Qt's part of it measured
# 98 minutes on a two-core machine busy with other builds (prebuilt cache archive's MANIFEST).
#
# A prebuilt cache saves that build: an archive of what --qt-only makes, with a MANIFEST beside
# it that names the archive, its SHA-256 and the config ids it was made with (see "config ids"
# below). When the cache folder lacks a part, such an archive is unpacked into it, provided its
# config ids are exactly this script's and its checksum holds; otherwise the part is built from
# source.
#
# Usage: scripts/build-windows.sh [--qt-only | --cache-status]
#   --qt-only        only prepare Qt for Windows (with its PostgreSQL driver) in the cache (no
#                    station build, no packages)
#   --cache-status   tell whether Qt for Windows is at hand without building it: exits 0 when
#                    the cache folder holds it or a matching archive is found, 1 otherwise
# Environment:
#   ORVID_WINDOWS_CACHE          cache folder (default /var/cache/orvid-figure when writable,
#                                otherwise ${XDG_CACHE_HOME:-~/.cache}/orvid-figure)
#   ORVID_WINDOWS_CACHE_ARCHIVE  a prebuilt cache archive (default: the one in
#                                ../shared/windows-cache/ beside the source folder, if any)
#   ORVID_JOBS           parallel build jobs (default: the number of CPUs)
#   ORVID_NICE           niceness of the Qt build (default 19: the machine stays responsive)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
qt_only=0
cache_status=0
for arg in "$@"; do
  case "$arg" in
    --qt-only) qt_only=1 ;;
    --cache-status) cache_status=1 ;;
    -h|--help) sed -n '2,/^set -euo/p' "${BASH_SOURCE[0]}" | sed -n 's/^# \{0,1\}//p'; exit 0 ;;
    *) echo "build-windows.sh: unknown argument '$arg' (try --help)" >&2; exit 2 ;;
  esac
done

if [ -n "${ORVID_WINDOWS_CACHE:-}" ]; then
  cache="$ORVID_WINDOWS_CACHE"
elif mkdir -p /var/cache/orvid-figure 2>/dev/null && [ -w /var/cache/orvid-figure ]; then
  cache=/var/cache/orvid-figure
else
  cache="${XDG_CACHE_HOME:-$HOME/.cache}/orvid-figure"
fi
mkdir -p "$cache"
cache="$(cd "$cache" && pwd)"
jobs="${ORVID_JOBS:-$(nproc)}"
triplet=x86_64-w64-mingw32
toolchain="$root/cmake/mingw-w64-x86_64.cmake"

# The config ids: versions of what gets built into the cache; a change here rebuilds it (and a
# prebuilt archive matches only when its manifest names exactly these).
qt_config_id=qt6.4-mingw-v1
sqlite_config_id=sqlite-mingw-v1
openssl_config_id=openssl-mingw-v1
libpq_config_id=libpq-mingw-v2
qpsql_config_id=qpsql-mingw-v1
qt_prefix="$cache/qt6-mingw"
sqlite_prefix="$cache/sqlite-mingw"
openssl_prefix="$cache/openssl-mingw"
libpq_prefix="$cache/libpq-mingw"
qpsql_prefix="$cache/qpsql-mingw"
# Debian 12's PostgreSQL, whose client library a testing centre's stations deliver through.
postgresql_source=postgresql-15
config_ids=("$qt_config_id" "$sqlite_config_id" "$openssl_config_id" "$libpq_config_id" "$qpsql_config_id")
# The cache's parts: folder and config id.
cache_parts=("qt6-mingw $qt_config_id" "sqlite-mingw $sqlite_config_id" "openssl-mingw $openssl_config_id"
             "libpq-mingw $libpq_config_id" "qpsql-mingw $qpsql_config_id")

log() { printf '\n== %s\n' "$*" >&2; }
die() { printf 'build-windows.sh: %s\n' "$*" >&2; exit 1; }

# --- 1. Debian packages -----------------------------------------------------------------------
packages=(
  build-essential cmake ninja-build pkg-config dpkg-dev xz-utils tcl
  qt6-base-dev qt6-base-dev-tools
  g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  nsis zip perl qt6-translations-l10n
)
install_packages() {
  local missing=() p
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  log "Installing: ${missing[*]}"
  local sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=600 update -qq
  "${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# --- 1b. A prebuilt cache archive ------------------------------------------------------------
cache_complete() {
  local part
  for part in "${cache_parts[@]}"; do
    set -- $part
    [ -e "$cache/$1/.orvid-$2" ] || return 1
  done
}
# manifest_value FILE KEY: the value of "KEY: value" in a manifest.
manifest_value() { sed -n "s/^$2:[[:space:]]*//p" "$1" | head -n1 | sed 's/[[:space:]]*$//'; }
# The archive to unpack: ORVID_WINDOWS_CACHE_ARCHIVE, or the one the manifest in
# ../shared/windows-cache/ names. Prints nothing when there is none.
cache_archive_candidate() {
  if [ -n "${ORVID_WINDOWS_CACHE_ARCHIVE:-}" ]; then
    echo "$ORVID_WINDOWS_CACHE_ARCHIVE"
    return
  fi
  local manifest="$root/../shared/windows-cache/MANIFEST" name
  [ -r "$manifest" ] || return 0
  name="$(manifest_value "$manifest" archive)"
  [ -n "$name" ] && echo "$(dirname "$manifest")/$name"
}
# cache_archive_mismatch ARCHIVE: says why the archive cannot serve this script (nothing when it
# can); the checksum is checked on unpacking.
cache_archive_mismatch() {
  local archive="$1" manifest theirs ours
  manifest="$(dirname "$archive")/MANIFEST"
  [ -r "$archive" ] || { echo "$archive cannot be read"; return; }
  [ -r "$manifest" ] || { echo "no MANIFEST beside $archive"; return; }
  [ "$(manifest_value "$manifest" archive)" = "$(basename "$archive")" ] \
    || { echo "$manifest describes $(manifest_value "$manifest" archive), not $(basename "$archive")"; return; }
  theirs="$(manifest_value "$manifest" config-ids | tr ' ' '\n' | sed '/^$/d' | sort | tr '\n' ' ')"
  ours="$(printf '%s\n' "${config_ids[@]}" | sort | tr '\n' ' ')"
  [ "$theirs" = "$ours" ] || echo "its config ids are '${theirs% }', this script's are '${ours% }'"
}
# unpack_cache_archive ARCHIVE: checks the archive's SHA-256 against its manifest (and its .sha256
# file, when there is one), then puts the parts the cache lacks into it. Returns 1, changing
# nothing, when the checksum does not hold.
unpack_cache_archive() {
  local archive="$1" manifest expected actual from staging part started
  manifest="$(dirname "$archive")/MANIFEST"
  expected="$(manifest_value "$manifest" sha256)"
  started=$(date +%s)
  log "Checking $(basename "$archive") (SHA-256 $expected)"
  actual="$(sha256sum "$archive" | cut -d' ' -f1)"
  if [ -z "$expected" ] || [ "$actual" != "$expected" ]; then
    echo "build-windows.sh: $archive has SHA-256 $actual, its manifest says '${expected}': not used" >&2
    return 1
  fi
  if [ -r "$archive.sha256" ] && [ "$(cut -d' ' -f1 "$archive.sha256")" != "$actual" ]; then
    echo "build-windows.sh: $archive.sha256 disagrees with the archive: not used" >&2
    return 1
  fi
  staging="$(mktemp -d "$cache/.unpack.XXXXXX")"
  log "Unpacking the prebuilt cache into $cache"
  tar -xJf "$archive" -C "$staging" || { rm -rf "$staging"; die "$archive could not be unpacked"; }
  # The archive was made in the cache folder its manifest names; text files (CMake, pkg-config and
  # qmake files) that name that folder are moved over to this one.
  from="$(manifest_value "$manifest" cache-folder)"
  if [ -n "$from" ] && [ "$from" != "$cache" ]; then
    grep -rlIF -- "$from" "$staging" | while read -r f; do
      sed -i "s|$from|$cache|g" "$f"
    done
  fi
  for part in "${cache_parts[@]}"; do
    set -- $part
    [ -e "$cache/$1/.orvid-$2" ] && continue
    [ -e "$staging/$1/.orvid-$2" ] || { rm -rf "$staging"; die "$archive has no $1 made with $2"; }
    rm -rf "${cache:?}/$1"
    mv "$staging/$1" "$cache/$1"
  done
  [ -e "$cache/mingw-w64-x86_64.cmake" ] || cp "$toolchain" "$cache/mingw-w64-x86_64.cmake"
  rm -rf "$staging"
  echo "Prebuilt cache unpacked in $(( $(date +%s) - started )) s" >&2
}
# use_cache_archive: fills the cache from a matching archive when it lacks a part.
use_cache_archive() {
  cache_complete && return 0
  local archive why
  archive="$(cache_archive_candidate)"
  [ -n "$archive" ] || return 0
  why="$(cache_archive_mismatch "$archive")"
  if [ -n "$why" ]; then
    echo "build-windows.sh: the prebuilt cache $archive is not used: $why; building from source" >&2
    return 0
  fi
  unpack_cache_archive "$archive" || echo "build-windows.sh: building from source" >&2
}
if [ "$cache_status" -eq 1 ]; then
  if cache_complete; then
    echo "Qt for Windows is in $cache"
    exit 0
  fi
  archive="$(cache_archive_candidate)"
  if [ -n "$archive" ]; then
    why="$(cache_archive_mismatch "$archive")"
    if [ -z "$why" ]; then
      echo "Qt for Windows comes from the prebuilt cache $archive"
      exit 0
    fi
    echo "The prebuilt cache $archive does not match: $why"
  else
    echo "Qt for Windows is neither in $cache nor in a prebuilt cache archive"
  fi
  exit 1
fi

# --- 2. Debian source packages, through a private apt list -----------------------------------
# The machine's apt configuration stays untouched: the deb-src entry lives in the cache folder,
# signed by Debian's archive key like the machine's own entries.
debian_mirror() {
  local uri=""
  if [ -r /etc/apt/sources.list.d/debian.sources ]; then
    uri="$(awk '/^URIs:/ {print $2; exit}' /etc/apt/sources.list.d/debian.sources)"
  fi
  if [ -z "$uri" ] && [ -r /etc/apt/sources.list ]; then
    uri="$(awk '$1 == "deb" && $0 !~ /security/ { for (i = 2; i <= NF; i++) if ($i ~ /^https?:/) { print $i; exit } }' /etc/apt/sources.list)"
  fi
  echo "${uri:-http://deb.debian.org/debian}"
}
apt_private=()
prepare_private_apt() {
  local dir="$cache/apt" suite keyring=/usr/share/keyrings/debian-archive-keyring.gpg
  suite="$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")"
  mkdir -p "$dir/lists/partial" "$dir/archives/partial"
  [ -r "$keyring" ] || die "Debian's archive key ($keyring) is missing: install debian-archive-keyring"
  echo "deb-src [signed-by=$keyring] $(debian_mirror) $suite main" >"$dir/sources.list"
  apt_private=(-o "Dir::Etc::sourcelist=$dir/sources.list" -o Dir::Etc::sourceparts=-
               -o "Dir::State::Lists=$dir/lists" -o "Dir::Cache::archives=$dir/archives"
               -o APT::Sandbox::User=root)
  if [ ! -e "$dir/lists/.updated" ] || [ -n "$(find "$dir/lists/.updated" -mtime +7)" ]; then
    log "Reading the source index of Debian $suite"
    apt-get "${apt_private[@]}" update -qq
    touch "$dir/lists/.updated"
  fi
}
# fetch_source PACKAGE -> prints the unpacked source folder
fetch_source() {
  local pkg="$1" dir="$cache/src" dsc
  mkdir -p "$dir"
  dsc="$(ls "$dir/${pkg}"_*.dsc 2>/dev/null | head -n1 || true)"
  if [ -z "$dsc" ]; then
    [ ${#apt_private[@]} -gt 0 ] || prepare_private_apt
    log "Downloading Debian's $pkg source package"
    (cd "$dir" && apt-get "${apt_private[@]}" source --download-only -qq "$pkg" >&2)
    dsc="$(ls "$dir/${pkg}"_*.dsc | head -n1)"
  fi
  local unpacked="$dir/$pkg-unpacked"
  if [ ! -e "$unpacked/.orvid-unpacked" ]; then
    rm -rf "$unpacked"
    # The .dsc came through apt's signed index; dpkg-source checks the tarballs against it.
    (cd "$dir" && dpkg-source -x "$dsc" "$unpacked" >&2)
    touch "$unpacked/.orvid-unpacked"
  fi
  echo "$unpacked"
}

# --- 3. SQLite for MinGW ----------------------------------------------------------------------
build_sqlite() {
  if [ -e "$sqlite_prefix/.orvid-$sqlite_config_id" ]; then return 0; fi
  local src work
  src="$(fetch_source sqlite3)"
  work="$cache/build/sqlite"
  rm -rf "$work" "$sqlite_prefix"
  mkdir -p "$work" "$sqlite_prefix/include" "$sqlite_prefix/lib"
  log "Building SQLite for Windows"
  # The amalgamation (one sqlite3.c) is generated by the source tree's own tools on this machine,
  # then compiled with MinGW.
  (cd "$work" && "$src/configure" --disable-tcl --disable-readline >/dev/null && nice -n 19 make -j"$jobs" sqlite3.c sqlite3.h >/dev/null)
  local defines=(-DSQLITE_THREADSAFE=1 -DSQLITE_ENABLE_COLUMN_METADATA -DSQLITE_ENABLE_FTS5
                 -DSQLITE_ENABLE_RTREE -DSQLITE_DQS=0 -DSQLITE_OMIT_LOAD_EXTENSION)
  nice -n 19 "$triplet-gcc-posix" -O2 "${defines[@]}" -c "$work/sqlite3.c" -o "$work/sqlite3.o"
  "$triplet-gcc-ar-posix" rcs "$sqlite_prefix/lib/libsqlite3.a" "$work/sqlite3.o"
  cp "$work/sqlite3.h" "$src/src/sqlite3ext.h" "$sqlite_prefix/include/" 2>/dev/null \
    || cp "$work/sqlite3.h" "$sqlite_prefix/include/"
  grep -m1 '#define SQLITE_VERSION ' "$work/sqlite3.h" >&2
  touch "$sqlite_prefix/.orvid-$sqlite_config_id"
}

# --- 4. Qt 6.4 for MinGW ----------------------------------------------------------------------
build_qt() {
  if [ -e "$qt_prefix/.orvid-$qt_config_id" ]; then
    log "Reusing Qt for Windows in $qt_prefix"
    return 0
  fi
  local host_version
  host_version="$(dpkg-query -W -f='${Version}' qt6-base-dev)"
  build_sqlite
  local src work started qt_toolchain="$cache/mingw-w64-x86_64.cmake"
  src="$(fetch_source qt6-base)"
  work="$cache/build/qt6-base"
  started=$(date +%s)
  # Qt's build keeps the toolchain file's path; a copy in the cache keeps that build usable from
  # any checkout of the station (and after this one is moved or removed).
  cmp -s "$toolchain" "$qt_toolchain" || cp "$toolchain" "$qt_toolchain"
  log "Configuring Qt for Windows (host tools: Debian's Qt $host_version)"
  rm -rf "$qt_prefix"
  mkdir -p "$work"
  # Only what the station uses: Core, Gui, Widgets, PrintSupport, Concurrent, Network (password
  # hashing), Sql with SQLite,
  # the windows platform plugin and the Windows styles. Third-party code is Qt's own bundled copy,
  # so nothing is looked for on the build machine. The +dfsg source has no wintab headers, hence no
  # tablet events.
  cmake -S "$src" -B "$work" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$qt_toolchain" \
    -DORVID_MINGW_FIND_ROOTS="$sqlite_prefix" \
    -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$qt_prefix" \
    -DQT_HOST_PATH=/usr \
    -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DBUILD_SHARED_LIBS=ON \
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
    -DFEATURE_opengl=OFF -DFEATURE_dynamicgl=OFF -DFEATURE_vulkan=OFF -DFEATURE_dbus=OFF \
    -DFEATURE_tabletevent=OFF \
    -DFEATURE_ssl=OFF -DFEATURE_openssl=OFF -DFEATURE_schannel=OFF \
    -DFEATURE_testlib=OFF -DFEATURE_xml=OFF \
    -DFEATURE_sql=ON -DFEATURE_sql_sqlite=ON -DFEATURE_system_sqlite=ON \
    -DFEATURE_sql_odbc=OFF -DFEATURE_sql_psql=OFF -DFEATURE_sql_mysql=OFF \
    -DFEATURE_sql_oci=OFF -DFEATURE_sql_db2=OFF -DFEATURE_sql_ibase=OFF \
    -DSQLite3_INCLUDE_DIR="$sqlite_prefix/include" \
    -DSQLite3_LIBRARY="$sqlite_prefix/lib/libsqlite3.a" \
    -DFEATURE_system_zlib=OFF -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF \
    -DFEATURE_system_freetype=OFF -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_pcre2=OFF \
    -DFEATURE_system_doubleconversion=OFF -DFEATURE_system_textmarkdownreader=OFF \
    >"$work/configure.log" 2>&1 || { tail -n 60 "$work/configure.log" >&2; die "Qt's configuration failed (see $work/configure.log)"; }
  log "Building Qt for Windows with $jobs jobs (the first time only; 98 minutes were measured on a busy two-core machine)"
  nice -n "${ORVID_NICE:-19}" cmake --build "$work" --parallel "$jobs" >"$work/build.log" 2>&1 \
    || { grep -m5 -B2 -A10 'error' "$work/build.log" >&2 || tail -n 60 "$work/build.log" >&2; die "Qt's build failed (see $work/build.log)"; }
  cmake --install "$work" >"$work/install.log" 2>&1 || die "Qt's installation failed (see $work/install.log)"
  echo "Qt for Windows built in $(( ($(date +%s) - started) / 60 )) min" | tee "$qt_prefix/.orvid-build-time" >&2
  touch "$qt_prefix/.orvid-$qt_config_id"
}

# --- 4b. PostgreSQL's client library and Qt's PostgreSQL driver for MinGW ---------------------
# A station of a testing centre delivers to PostgreSQL through Qt's QPSQL driver, which needs
# libpq. All three are small: OpenSSL (for TLS to the server) and libpq from Debian's source
# packages, both knowing MinGW, linked into one libpq.dll; then only the driver of Qt's SQL
# plugins, built against the Qt above.
build_openssl() {
  if [ -e "$openssl_prefix/.orvid-$openssl_config_id" ]; then return 0; fi
  local src work
  src="$(fetch_source openssl)"
  work="$cache/build/openssl"
  rm -rf "$work" "$openssl_prefix"
  mkdir -p "$work"
  log "Building OpenSSL for Windows"
  (cd "$work" && "$src/Configure" mingw64 --cross-compile-prefix="$triplet-" CC=gcc-posix \
      no-shared no-tests no-engine no-module --prefix="$openssl_prefix" --libdir=lib >configure.log 2>&1 &&
     nice -n "${ORVID_NICE:-19}" make -j"$jobs" build_libs >make.log 2>&1 && make install_dev >>make.log 2>&1) \
    || { tail -n 30 "$work/make.log" "$work/configure.log" >&2 2>/dev/null; die "OpenSSL's build for Windows failed"; }
  touch "$openssl_prefix/.orvid-$openssl_config_id"
}
build_libpq() {
  if [ -e "$libpq_prefix/.orvid-$libpq_config_id" ]; then return 0; fi
  build_openssl
  local src work
  src="$(fetch_source "$postgresql_source")"
  work="$cache/build/libpq"
  rm -rf "$work" "$libpq_prefix"
  mkdir -p "$work"
  log "Building PostgreSQL's client library for Windows"
  (cd "$work" && "$src/configure" --host="$triplet" CC="$triplet-gcc-posix" --prefix="$libpq_prefix" \
      --without-readline --without-zlib --without-icu --with-ssl=openssl --without-gssapi \
      --without-ldap CPPFLAGS="-I$openssl_prefix/include" LDFLAGS="-L$openssl_prefix/lib" \
      LIBS="-lws2_32 -lgdi32 -lcrypt32" >configure.log 2>&1) \
    || { tail -n 30 "$work/configure.log" >&2; die "PostgreSQL's configuration for Windows failed"; }
  (cd "$work" && nice -n "${ORVID_NICE:-19}" make -C src/include -j"$jobs" >make.log 2>&1 &&
     nice -n "${ORVID_NICE:-19}" make -C src/interfaces/libpq -j"$jobs" >>make.log 2>&1 &&
     make -C src/interfaces/libpq install >>make.log 2>&1 && make -C src/include install >>make.log 2>&1) \
    || { tail -n 30 "$work/make.log" >&2; die "libpq's build for Windows failed (see $work/make.log)"; }
  touch "$libpq_prefix/.orvid-$libpq_config_id"
}
build_qpsql() {
  if [ -e "$qpsql_prefix/.orvid-$qpsql_config_id" ]; then return 0; fi
  build_libpq
  local src work
  src="$(fetch_source qt6-base)"
  work="$cache/build/qpsql"
  rm -rf "$work" "$qpsql_prefix"
  log "Building Qt's PostgreSQL driver for Windows"
  cmake -S "$src/src/plugins/sqldrivers" -B "$work" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$cache/mingw-w64-x86_64.cmake" \
    -DORVID_MINGW_FIND_ROOTS="$qt_prefix;$libpq_prefix" \
    -DCMAKE_PREFIX_PATH="$qt_prefix" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$qpsql_prefix" \
    -DFEATURE_sql_psql=ON -DFEATURE_sql_sqlite=OFF -DFEATURE_sql_odbc=OFF -DFEATURE_sql_mysql=OFF \
    -DFEATURE_sql_oci=OFF -DFEATURE_sql_db2=OFF -DFEATURE_sql_ibase=OFF \
    -DPostgreSQL_INCLUDE_DIR="$libpq_prefix/include" -DPostgreSQL_LIBRARY="$libpq_prefix/lib/libpq.a" \
    >"$cache/build/qpsql.configure.log" 2>&1 \
    || { tail -n 30 "$cache/build/qpsql.configure.log" >&2; die "the PostgreSQL driver's configuration failed"; }
  cmake --build "$work" >"$work/build.log" 2>&1 && cmake --install "$work" >"$work/install.log" 2>&1 \
    || { tail -n 30 "$work/build.log" >&2; die "the PostgreSQL driver's build failed"; }
  [ -e "$qpsql_prefix/plugins/sqldrivers/qsqlpsql.dll" ] || die "the PostgreSQL driver was not made"
  touch "$qpsql_prefix/.orvid-$qpsql_config_id"
}

# --- 5. The station for Windows ---------------------------------------------------------------
version="$(sed -n 's/^project(OrvidFigure VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")"
[ -n "$version" ] || die "no project version in CMakeLists.txt"
build="${ORVID_WINDOWS_BUILD_DIR:-$root/build-windows}"
build_station() {
  log "Building the station for Windows in $build"
  local launcher=()
  command -v ccache >/dev/null 2>&1 && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  mkdir -p "$build"
  cmake -S "$root" -B "$build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DORVID_MINGW_FIND_ROOTS="$qt_prefix" \
    -DCMAKE_PREFIX_PATH="$qt_prefix" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DCMAKE_BUILD_TYPE=Release -DORVID_WERROR=ON -DORVID_BUILD_TESTS=ON \
    "${launcher[@]}" ${ORVID_CMAKE_ARGS:-} >"$build/orvid-configure.log" 2>&1 \
    || { tail -n 40 "$build/orvid-configure.log" >&2; die "the station's configuration failed"; }
  nice -n 10 cmake --build "$build" --parallel "$jobs" >&2
}

# --- 6. The program folder: the station, the Qt DLLs and plugins, the MinGW runtime -----------
name="orvid-figure-$version-windows-x86_64"
dist="$root/dist"
folder="$dist/$name"
# Where the DLLs a Windows file asks for are looked up; a DLL found nowhere here is a system DLL.
dll_dirs=("$qt_prefix/bin" "$libpq_prefix/bin" "/usr/lib/gcc/$triplet/$("$triplet-gcc-posix" -dumpversion)"
          "/usr/$triplet/lib" "/usr/$triplet/bin")
# Anything else a file asks for must be Windows' own: a Qt, MinGW or SQLite DLL that is not
# found stops the build rather than making a folder that fails on a clean Windows.
is_system_dll() {
  case "${1,,}" in
    qt6*|lib*|*sqlite*) return 1 ;;
  esac
  return 0
}
# ship_dependencies FILE: copies every non-system DLL FILE needs (and theirs) next to the program.
ship_dependencies() {
  local dll dir found
  while read -r dll; do
    # Windows finds DLLs whatever the case of their names (libpq asks for itself as LIBPQ.dll).
    [ -n "$(find "$folder" -maxdepth 1 -iname "$dll" -print -quit)" ] && continue
    found=""
    for dir in "${dll_dirs[@]}"; do
      found="$(find "$dir" -maxdepth 1 -iname "$dll" -print -quit 2>/dev/null)"
      [ -n "$found" ] && break
    done
    if [ -z "$found" ]; then
      is_system_dll "$dll" && continue
      die "$(basename "$1") needs $dll, which is not found in ${dll_dirs[*]}"
    fi
    cp "$found" "$folder/$(basename "$found")"
    ship_dependencies "$folder/$(basename "$found")"
  done < <("$triplet-objdump" -p "$1" | sed -n 's/^\s*DLL Name: //p')
}
# The plugins the station loads: the Windows platform, the Windows styles, SQLite, the picture
# formats of its content (GIF, ICO).
plugins=(platforms/qwindows.dll styles/qwindowsvistastyle.dll sqldrivers/qsqlite.dll sqldrivers/qsqlpsql.dll
         imageformats/qgif.dll imageformats/qico.dll)
qt_translations=(/usr/share/qt6/translations/qtbase_ru.qm)
make_folder() {
  log "Making $folder"
  rm -rf "$folder"
  mkdir -p "$folder"
  local exe f
  for exe in orvid-figure.exe orvid-figure.com; do
    f="$(find "$build" -name "$exe" -type f | head -n1)"
    if [ -n "$f" ]; then cp "$f" "$folder/$exe"; fi
  done
  [ -e "$folder/orvid-figure.exe" ] || die "the build made no orvid-figure.exe"
  local from
  for f in "${plugins[@]}"; do
    from=""
    for p in "$qt_prefix" "$qpsql_prefix"; do
      if [ -e "$p/plugins/$f" ]; then from="$p/plugins/$f"; break; fi
    done
    [ -n "$from" ] || die "Qt for Windows has no plugin $f"
    mkdir -p "$folder/$(dirname "$f")"
    cp "$from" "$folder/$f"
  done
  for f in "$folder"/*.exe "$folder"/*.com "$folder"/*/*.dll; do
    [ -e "$f" ] && ship_dependencies "$f"
  done
  # Release files carry no debugging sections.
  find "$folder" \( -name '*.dll' -o -name '*.exe' -o -name '*.com' \) -exec "$triplet-strip" --strip-unneeded {} +
  cp "$root/content/mainicon.ico" "$folder/icon.ico"
  # Qt's own texts in Russian (the standard dialogs' buttons, the edit fields' menus): Debian's
  # translations of the same Qt version, files that do not depend on the platform.
  mkdir -p "$folder/translations"
  local qm
  for qm in "${qt_translations[@]}"; do
    [ -e "$qm" ] || die "$qm is missing (qt6-translations-l10n)"
    cp "$qm" "$folder/translations/"
  done
  # Qt looks for its plugins and translations next to the program.
  printf '[Paths]\nPrefix=.\nPlugins=.\nTranslations=translations\n' >"$folder/qt.conf"
  sed 's/$/\r/' "$root/packaging/windows/README.txt" >"$folder/README.txt"
}

# --- 7. The zip and the installer -------------------------------------------------------------
make_zip() {
  log "Zipping $name.zip"
  rm -f "$dist/$name.zip"
  (cd "$dist" && zip -qr -X "$name.zip" "$name")
}
make_installer() {
  local setup="$dist/orvid-figure-$version-setup.exe" files="$build/installer-files.nsh"
  log "Making the installer $(basename "$setup")"
  # The installer's file list: every file of the folder in, and exactly those out again.
  {
    echo '!macro OrvidInstallFiles'
    (cd "$folder" && find . -type d | sort) | while read -r d; do
      d="${d#./}"; [ "$d" = . ] && d=""
      echo "  SetOutPath \"\$INSTDIR${d:+\\${d//\//\\}}\""
      (cd "$folder/${d:-.}" && find . -maxdepth 1 -type f | sort) | while read -r f; do
        echo "  File \"$folder/${d:+$d/}${f#./}\""
      done
    done
    echo '!macroend'
    echo '!macro OrvidRemoveFiles'
    (cd "$folder" && find . -type f | sort) | while read -r f; do
      f="${f#./}"; echo "  Delete \"\$INSTDIR\\${f//\//\\}\""
    done
    (cd "$folder" && find . -mindepth 1 -type d | sort -r) | while read -r d; do
      d="${d#./}"; echo "  RMDir \"\$INSTDIR\\${d//\//\\}\""
    done
    echo '!macroend'
  } >"$files"
  local size_kb
  size_kb=$(du -sk "$folder" | cut -f1)
  rm -f "$setup"
  makensis -V2 -INPUTCHARSET UTF8 -DVERSION="$version" -DSOURCE_DIR="$folder" -DFILES="$files" \
    -DOUTFILE="$setup" -DESTIMATED_SIZE_KB="$size_kb" "$root/packaging/windows/orvid-figure.nsi" >&2
}

install_packages
# One build of the cache at a time: a second run waits for the first and then reuses its Qt.
exec 9>"$cache/.lock"
flock 9
use_cache_archive
build_qt
build_qpsql
flock -u 9
[ "$qt_only" -eq 1 ] && exit 0
build_station
make_folder
make_zip
make_installer
log "Done:"
ls -l "$dist" >&2
