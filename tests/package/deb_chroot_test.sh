#!/usr/bin/env bash
# The Debian package as a user meets it, in a clean Debian 12 made with debootstrap from Debian's
# archive (kept as a tarball in the work folder, and the packages apt downloads kept beside it,
# for later runs): apt installs the previous package, resolving its dependencies; a user's
# archive is put in place and the program answers --version, --list and --export-pdf and shows
# its window on an X server; the package of this build upgrades it and keeps the user's archive;
# removing and purging the package leave the user's files alone.
#   deb_chroot_test.sh <source dir> <package> <previous package> <work dir>
#   deb_chroot_test.sh --base <work dir>
# With --base it only makes the clean Debian 12's tarball, when the work folder has none yet:
# scripts/test.sh runs that beside the builds, which leave the network and the disk idle.
# Packages that this machine's apt has already downloaded serve the chroot's apt too.
# Needs root (chroot, mounts). Exits 77 (skipped) without root or debootstrap.
set -euo pipefail
base_only=0
if [ "${1:-}" = --base ]; then
  base_only=1
  work=$2
else
  src=$1
  deb=$(realpath "$2")
  previous=$(realpath "$3")
  work=$4
fi
skip() { echo "SKIPPED: $*"; exit 77; }
fail() { echo "FAIL: $*"; exit 1; }
pass() { echo "ok   $*"; }
[ "$(id -u)" -eq 0 ] || skip "the chroot needs root"
for tool in debootstrap Xvfb xdotool import; do
  command -v "$tool" >/dev/null 2>&1 || skip "$tool is not installed (scripts/setup.sh --test installs it)"
done
if [ "$base_only" -eq 0 ] && { [ ! -e "$deb" ] || [ ! -e "$previous" ]; }; then
  fail "no package: $deb, $previous"
fi
suite=bookworm
mkdir -p "$work"
work=$(cd "$work" && pwd)
tarball="$work/debian12-$suite-minbase.tar"
apt_cache="$work/apt-archives"
root="$work/root"
mkdir -p "$apt_cache"

mounted=()
xvfb_pid=""
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  local m
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do umount -l "${mounted[i]}" 2>/dev/null || true; done
}
trap cleanup EXIT

mirror() {
  local uri=""
  [ -r /etc/apt/sources.list.d/debian.sources ] &&
    uri="$(awk '/^URIs:/ {print $2; exit}' /etc/apt/sources.list.d/debian.sources)"
  echo "${uri:-http://deb.debian.org/debian}"
}

# ---- a clean Debian 12 ----
if [ ! -s "$tarball" ]; then
  echo "== debootstrap $suite (minbase) from $(mirror)"
  rm -rf "$work/bootstrap"
  started=$(date +%s)
  debootstrap --variant=minbase "$suite" "$work/bootstrap" "$(mirror)" >"$work/debootstrap.log" 2>&1 \
    || { tail -n 20 "$work/debootstrap.log"; fail "debootstrap failed (see $work/debootstrap.log)"; }
  rm -rf "$work/bootstrap/var/cache/apt/archives/"*.deb
  tar -C "$work/bootstrap" -cf "$tarball.part" . && mv "$tarball.part" "$tarball"
  rm -rf "$work/bootstrap"
  pass "a clean Debian 12 made in $(( $(date +%s) - started )) s, kept as $(basename "$tarball")"
fi
[ "$base_only" -eq 0 ] || exit 0
rm -rf "$root"
mkdir -p "$root"
tar -C "$root" -xf "$tarball"
# The host's view of names and the downloads of earlier runs.
cp /etc/resolv.conf "$root/etc/resolv.conf"
cp "$apt_cache"/*.deb "$root/var/cache/apt/archives/" 2>/dev/null || true
mount -t proc proc "$root/proc" && mounted+=("$root/proc")
mount --bind /dev "$root/dev" && mounted+=("$root/dev")
in_root() { chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 "$@"; }
as_user() {
  chroot "$root" /usr/bin/env -i PATH=/usr/bin:/bin HOME=/home/psych USER=psych LANG=ru_RU.UTF-8 \
    ${DISPLAY:+DISPLAY=$DISPLAY} /usr/sbin/runuser -u psych -- "$@"
}
keep_downloads() { cp -n "$root/var/cache/apt/archives/"*.deb "$apt_cache/" 2>/dev/null || true; }
# apt_install PACKAGE...: apt-get install in the chroot, first taking from this machine's own apt
# cache the files it would download (same archive, same file names; apt checks each file's hash
# and downloads again what does not match).
apt_install() {
  local name wanted=0 taken=0
  while read -r name; do
    wanted=$((wanted + 1))
    if [ -e "/var/cache/apt/archives/$name" ] && [ ! -e "$root/var/cache/apt/archives/$name" ]; then
      cp "/var/cache/apt/archives/$name" "$root/var/cache/apt/archives/" && taken=$((taken + 1))
    fi
  done < <(in_root apt-get install -y -q --print-uris "$@" 2>/dev/null | awk '/^'"'"'/ { print $2 }')
  echo "$taken of the $wanted files to download taken from this machine's apt cache"
  in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "$@"
}

echo "== apt install ./$(basename "$previous")"
cp "$deb" "$root/tmp/new.deb"
cp "$previous" "$root/tmp/$(basename "$previous")"
in_root apt-get update -qq >"$work/apt.log" 2>&1 || { cat "$work/apt.log"; fail "apt-get update failed"; }
apt_install "/tmp/$(basename "$previous")" \
  >>"$work/apt.log" 2>&1 || { tail -n 30 "$work/apt.log"; fail "apt could not install the package"; }
keep_downloads
in_root dpkg-query -W -f='${Status} ${Version}\n' orvid-figure | grep -q '^install ok installed' \
  || fail "the package is not installed"
pass "apt installed $(basename "$previous") with its dependencies ($(grep -c '^Unpacking' "$work/apt.log") packages; $(grep -m1 "taken from this machine's apt cache" "$work/apt.log"))"

# ---- a user with an archive ----
in_root useradd -m psych
user_share="$root/home/psych/.local/share/ORVID-Figure"
mkdir -p "$user_share" "$root/home/psych/Documents/ORVID-Figure"
cp "$src/tests/archive/fixtures/version1.sqlite" "$user_share/results.sqlite"
echo "a report the user keeps" >"$root/home/psych/Documents/ORVID-Figure/kept.txt"
in_root chown -R psych:psych /home/psych

as_user orvid-figure --version | grep -q '^ORVID-Figure ' || fail "--version: $(as_user orvid-figure --version 2>&1)"
pass "orvid-figure --version: $(as_user orvid-figure --version)"
as_user orvid-figure --list >"$work/list.txt" 2>&1 || { cat "$work/list.txt"; fail "--list failed"; }
first=$(awk 'NR > 1 && $1 ~ /^[0-9]+$/ {print $1; exit}' "$work/list.txt")
[ -n "$first" ] || { cat "$work/list.txt"; fail "--list shows no examination of the user's archive"; }
pass "orvid-figure --list shows the user's archive ($(grep -c . "$work/list.txt") lines)"
as_user orvid-figure --export-pdf "$first" /home/psych/exam.pdf >"$work/pdf.log" 2>&1 \
  || { cat "$work/pdf.log"; fail "--export-pdf failed"; }
head -c 5 "$root/home/psych/exam.pdf" | grep -q '%PDF-' || fail "--export-pdf wrote no PDF"
pass "orvid-figure --export-pdf $first wrote a PDF ($(stat -c %s "$root/home/psych/exam.pdf") bytes)"

# ---- the station's window on an X server (the chroot reaches it through its abstract socket) ----
display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do xdotool getmouselocation --display "$display" >/dev/null 2>&1 && break; sleep 0.1; done
DISPLAY=$display as_user orvid-figure >"$work/window.log" 2>&1 &
station_pid=$!
title='ORVID - Тест пространственного мышления "Фигуры"'
window=""
for _ in $(seq 300); do
  # xdotool's pattern does not match Cyrillic: the window is found by its Latin start and its
  # whole title compared.
  window=""
  for w in $(DISPLAY=$display xdotool search --name '^ORVID - ' 2>/dev/null || true); do
    [ "$(DISPLAY=$display xdotool getwindowname "$w" 2>/dev/null)" = "$title" ] && window=$w
  done
  [ -n "$window" ] && break
  kill -0 "$station_pid" 2>/dev/null || break
  sleep 0.1
done
[ -n "$window" ] || { cat "$work/window.log"; fail "the station's window did not appear"; }
sleep 1
DISPLAY=$display import -window root "$work/window.png"
geometry=$(DISPLAY=$display xdotool getwindowgeometry "$window" | sed -n 's/.*Geometry: //p')
pass "the station's window is shown ($geometry; screenshot $work/window.png)"
DISPLAY=$display xdotool windowclose "$window" 2>/dev/null || kill "$station_pid"
for _ in $(seq 100); do kill -0 "$station_pid" 2>/dev/null || break; sleep 0.1; done
kill -9 "$station_pid" 2>/dev/null || true
kill "$xvfb_pid" 2>/dev/null || true
xvfb_pid=""

# ---- the upgrade keeps the user's archive ----
# (the window's start has brought the archive up to date and marked the examination left "in
# progress" as interrupted: this is the archive the upgrade must keep)
as_user orvid-figure --list >"$work/list.txt" 2>&1 || fail "--list after the window failed"
archive_sum=$(sha256sum <"$user_share/results.sqlite")
echo "== apt install ./$(basename "$deb") (the upgrade)"
in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q /tmp/new.deb >>"$work/apt.log" 2>&1 \
  || { tail -n 30 "$work/apt.log"; fail "the upgrade failed"; }
keep_downloads
new_version=$(dpkg-deb -f "$deb" Version)
[ "$(in_root dpkg-query -W -f='${Version}' orvid-figure)" = "$new_version" ] || fail "the upgrade did not install $new_version"
# The program's start brings an archive of an earlier form up to date in place: the examinations
# must all still be there.
as_user orvid-figure --list >"$work/list-after.txt" 2>&1 || fail "--list after the upgrade failed"
diff <(grep -E '^ *[0-9]+ ' "$work/list.txt") <(grep -E '^ *[0-9]+ ' "$work/list-after.txt") >/dev/null \
  || { diff "$work/list.txt" "$work/list-after.txt"; fail "the upgrade changed the user's examinations"; }
[ "$(sha256sum <"$user_share/results.sqlite")" = "$archive_sum" ] || fail "the upgrade changed the user's archive file"
pass "the upgrade to $new_version keeps the user's archive"

# ---- remove and purge ----
in_root env DEBIAN_FRONTEND=noninteractive apt-get remove -y -q orvid-figure >>"$work/apt.log" 2>&1 || fail "apt-get remove failed"
[ ! -e "$root/usr/bin/orvid-figure" ] || fail "the program is still there after the removal"
[ "$(sha256sum <"$user_share/results.sqlite")" = "$archive_sum" ] || fail "the removal changed the user's archive"
# A removed package keeps nothing of its own to purge: the purge is tried on an installed one.
in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q /tmp/new.deb >>"$work/apt.log" 2>&1 \
  || fail "installing the package again failed"
in_root env DEBIAN_FRONTEND=noninteractive apt-get purge -y -q orvid-figure >>"$work/apt.log" 2>&1 || fail "apt-get purge failed"
in_root dpkg-query -W -f='${Status}' orvid-figure 2>/dev/null | grep -q 'not-installed' \
  || [ -z "$(in_root dpkg-query -W -f='${Status}' orvid-figure 2>/dev/null)" ] || fail "the purge left the package's record"
[ ! -e "$root/usr/bin/orvid-figure" ] || fail "the program is still there after the purge"
[ "$(sha256sum <"$user_share/results.sqlite")" = "$archive_sum" ] || fail "the purge changed the user's archive"
[ -e "$root/home/psych/Documents/ORVID-Figure/kept.txt" ] || fail "the purge removed the user's reports"
[ -e "$root/home/psych/exam.pdf" ] || fail "the purge removed the user's PDF"
pass "remove and purge leave the user's archive and reports as they were"
echo "all passed"
