#!/usr/bin/env bash
# Makes the station's Debian package, dist/orvid-figure_<version>_<arch>.deb, from the install
# rules: a Release build with Debian's hardening flags (in build-deb/, or $ORVID_DEB_BUILD_DIR),
# installed into a staging folder, with the packaging files of packaging/debian/.
#
# The dependencies are computed, never listed by hand: dpkg-shlibdeps gives the libraries the
# program links, and the packages that hold the files it loads at run time (Qt's plugins, Qt's
# Russian translations, the fonts it asks for by name) are looked up with dpkg-query.
#
# Usage: scripts/build-deb.sh [--lintian]
#   --lintian   also check the package with lintian (no error and no warning may remain)
# Environment:
#   ORVID_DEB_VERSION      the package's version (default: the project's)
#   ORVID_DEB_DIST         the folder the package goes to (default: dist/)
#   ORVID_DEB_MAINTAINER   the package's Maintainer field
#   ORVID_JOBS             parallel build jobs (default: the number of CPUs)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
run_lintian=0
for arg in "$@"; do
  case "$arg" in
    --lintian) run_lintian=1 ;;
    -h|--help) sed -n '2,/^set -euo/p' "${BASH_SOURCE[0]}" | sed -n 's/^# \{0,1\}//p'; exit 0 ;;
    *) echo "build-deb.sh: unknown argument '$arg' (try --help)" >&2; exit 2 ;;
  esac
done
die() { printf 'build-deb.sh: %s\n' "$*" >&2; exit 1; }
log() { printf '\n== %s\n' "$*" >&2; }

version="$(sed -n 's/^project(OrvidFigure VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")"
[ -n "$version" ] || die "no project version in CMakeLists.txt"
version="${ORVID_DEB_VERSION:-$version}"
arch="$(dpkg --print-architecture)"
maintainer="${ORVID_DEB_MAINTAINER:-ORVID <orvid-figure@orvid.ru>}"
build="${ORVID_DEB_BUILD_DIR:-$root/build-deb}"
dist="${ORVID_DEB_DIST:-$root/dist}"
deb="$dist/orvid-figure_${version}_${arch}.deb"
stage="$build/package"
umask 022

# The files the program loads at run time rather than links: the packages holding them are
# dependencies as much as the libraries are.
multiarch="$(dpkg-architecture -qDEB_HOST_MULTIARCH)"
qt_plugins="/usr/lib/$multiarch/qt6/plugins"
loaded_files=(
  "$qt_plugins/platforms/libqxcb.so"              # the X11 platform
  "$qt_plugins/sqldrivers/libqsqlite.so"          # the archive
  "$qt_plugins/sqldrivers/libqsqlpsql.so"         # a testing centre's store
  "$qt_plugins/imageformats/libqgif.so"           # the test's pictures
  "$qt_plugins/imageformats/libqico.so"           # the window icon
  /usr/share/qt6/translations/qtbase_ru.qm        # Qt's standard dialogs in Russian
  "/usr/lib/$multiarch/libsndfile.so.1"           # the sounds, decoded when the first one plays
  /usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf   # the faces the windows name
  /usr/share/fonts/truetype/liberation/LiberationSerif-Regular.ttf
  /usr/share/fonts/truetype/liberation/LiberationMono-Regular.ttf
)
# Opened when present: the station plays its sounds through PulseAudio's simple API and stays
# silent without it, so its package is recommended rather than required.
recommended_files=(
  "/usr/lib/$multiarch/libpulse-simple.so.0"
)

log "Building the station (Release, Debian's build flags) in $build"
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
# The installed program is stripped (below) and no debug package is made: debugging information
# would only cost the build its time.
export DEB_CFLAGS_MAINT_STRIP=-g DEB_CXXFLAGS_MAINT_STRIP=-g
cppflags="$(dpkg-buildflags --get CPPFLAGS)"
cxxflags="$(dpkg-buildflags --get CXXFLAGS) $cppflags"
cflags="$(dpkg-buildflags --get CFLAGS) $cppflags"
ldflags="$(dpkg-buildflags --get LDFLAGS)"
mkdir -p "$build"
launcher=()
command -v ccache >/dev/null 2>&1 && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DORVID_BUILD_TESTS=OFF -DORVID_WERROR=ON "${launcher[@]}" \
  -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_C_FLAGS="$cflags" \
  -DCMAKE_EXE_LINKER_FLAGS="$ldflags" -DCMAKE_SHARED_LINKER_FLAGS="$ldflags" >"$build/orvid-configure.log" 2>&1 \
  || { tail -n 40 "$build/orvid-configure.log" >&2; die "the configuration failed"; }
nice -n 5 cmake --build "$build" --parallel "${ORVID_JOBS:-$(nproc)}" >&2

log "Installing into $stage"
rm -rf "$stage"
DESTDIR="$stage" cmake --install "$build" >/dev/null
# Release files carry no debugging sections.
find "$stage/usr/bin" -type f -exec strip --remove-section=.comment --remove-section=.note --strip-unneeded {} +
doc="$stage/usr/share/doc/orvid-figure"
mkdir -p "$doc"
install -m 0644 "$root/packaging/debian/copyright" "$doc/copyright"
# A native package's changelog: the version and what it is.
changelog="$build/changelog"
{
  echo "orvid-figure ($version) bookworm; urgency=medium"
  echo
  echo "  * ORVID-Figure $version for Debian 12."
  echo
  echo " -- $maintainer  $(date -R -d "@$(git -C "$root" log -1 --format=%ct 2>/dev/null || date +%s)")"
} >"$changelog"
gzip -9nc "$changelog" >"$doc/changelog.gz"
gzip -9nf "$stage/usr/share/man/man1/orvid-figure.1"
chmod 0644 "$doc"/* "$stage/usr/share/man/man1/orvid-figure.1.gz"

log "Computing the dependencies"
work="$build/shlibdeps"
rm -rf "$work"
mkdir -p "$work/debian"
printf 'Source: orvid-figure\n\nPackage: orvid-figure\nArchitecture: any\n' >"$work/debian/control"
linked="$(cd "$work" && dpkg-shlibdeps -O -e"$stage/usr/bin/orvid-figure" 2>"$work/shlibdeps.log")" \
  || { cat "$work/shlibdeps.log" >&2; die "dpkg-shlibdeps failed"; }
linked="${linked#shlibs:Depends=}"
# owner_of FILE: the installed package that holds FILE.
owner_of() {
  local p
  p="$(dpkg-query -S "$1" 2>/dev/null | head -n1 | cut -d: -f1)" || true
  [ -n "$p" ] || die "no installed package holds $1 (scripts/setup.sh installs them)"
  echo "$p"
}
# A package the linked libraries already name (with its version) is not named again.
linked_names=" $(echo "$linked" | sed 's/ ([^)]*)//g; s/,/ /g') "
loaded=()
for f in "${loaded_files[@]}"; do
  p="$(owner_of "$f")"
  case "$linked_names" in *" $p "*) ;; *) loaded+=("$p") ;; esac
done
loaded_list="$(printf '%s\n' "${loaded[@]}" | sort -u | paste -sd, | sed 's/,/, /g')"
recommends="$(for f in "${recommended_files[@]}"; do owner_of "$f"; done | sort -u | paste -sd, | sed 's/,/, /g')"
depends="$linked, $loaded_list"

log "Making $(basename "$deb")"
mkdir -p "$stage/DEBIAN" "$dist"
installed_size="$(du -sk --exclude=DEBIAN "$stage" | cut -f1)"
sed -e "s|@VERSION@|$version|" -e "s|@ARCH@|$arch|" -e "s|@MAINTAINER@|$maintainer|" \
    -e "s|@INSTALLED_SIZE@|$installed_size|" -e "s|@DEPENDS@|$depends|" \
    -e "s|@RECOMMENDS@|$recommends|" \
    "$root/packaging/debian/control.in" >"$stage/DEBIAN/control"
(cd "$stage" && find usr -type f -print0 | sort -z | xargs -0 md5sum) >"$stage/DEBIAN/md5sums"
chmod 0644 "$stage/DEBIAN/control" "$stage/DEBIAN/md5sums"
rm -f "$deb"
dpkg-deb --root-owner-group -Zxz --build "$stage" "$deb" >&2
echo "Depends: $depends" >&2
echo "Recommends: $recommends" >&2
ls -l "$deb" >&2

if [ "$run_lintian" -eq 1 ]; then
  log "lintian"
  # Overrides, each argued, are in packaging/debian/lintian-overrides (shipped in the package).
  lintian --fail-on error,warning --info "$deb"
fi
