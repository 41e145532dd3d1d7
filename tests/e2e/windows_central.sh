#!/usr/bin/env bash
# The Windows station at a testing centre, under wine, against a real PostgreSQL server on the
# loopback that takes only TLS (run by with_xserver.sh; the server by with_postgres.sh),
# the server's certificate checked by the station's client library: the tables made by
# the Windows program's --central-init, the stations' roles from the README, a station whose
# archive holds an examination not yet delivered; the station delivers it when it starts, and
# --central-status and --list --central of the Windows program say so.
#   windows_central.sh <source dir> <work dir> <results_e2e_driver>
# Exits 77 (skipped) without a Windows build, wine or the server.
set -euo pipefail
src=$1
work=$2
driver=$3

windows_test_needs=station
. "$src/tests/e2e/windows_common.sh"
find_windows_program orvid-figure.com
[ -e "$program_dir/sqldrivers/qsqlpsql.dll" ] || skip "the Windows build has no PostgreSQL driver"
find_wine
# The server of the test's own, started once everything else is known to be there.
if [ -z "${ORVID_PG_HOST:-}" ]; then
  ORVID_PG_TCP=1 exec bash "$src/tests/central/with_postgres.sh" "$0" "$@"
fi

rm -rf "$work"
wine_home "$work"
# The Windows programs find their passwords where Windows users keep them (below), not in the
# administrator's file of the server's start.
adminpass=$PGPASSFILE
unset PGPASSFILE
trap '"$wineserver" -k 2>/dev/null || true' EXIT

fail() { echo "FAIL: $*"; echo "logs in $work"; exit 1; }
pass() { echo "ok   $*"; }
psql_admin() {
  PGPASSFILE="$adminpass" "$ORVID_PG_BIN/psql" -X -q -At -v ON_ERROR_STOP=1 -h "$ORVID_PG_HOST" -p "$ORVID_PG_PORT" \
    -U "$ORVID_PG_ADMIN" -d "$1" -f -
}
# The Windows program for the console, its output without the CRs of Windows' line ends.
program() { (cd "$work/app" && "$wine" orvid-figure.com "$@") 2>"$work/program.err" | tr -d '\r'; }

cp -r "$program_dir" "$work/app"
"$wine" wineboot -i >"$work/wineboot.log" 2>&1 || fail "wineboot failed"

# ---- the server: a database, its tables by the Windows program, the README's roles ----
echo "CREATE DATABASE orvid" | psql_admin postgres
station_pw=$(od -An -N12 -tx1 /dev/urandom | tr -d ' \n')
reader_pw=$(od -An -N12 -tx1 /dev/urandom | tr -d ' \n')
# libpq on Windows reads the passwords from %APPDATA%\postgresql\pgpass.conf.
appdata=$(find "$WINEPREFIX/drive_c/users" -maxdepth 3 -type d -path '*/AppData/Roaming' | head -n1)
[ -n "$appdata" ] || fail "no AppData\\Roaming in the wine prefix"
mkdir -p "$appdata/postgresql"
{
  cat "$adminpass"
  printf '%s:%s:*:station01:%s\n' "$ORVID_PG_HOST" "$ORVID_PG_PORT" "$station_pw"
  printf '%s:%s:*:reader01:%s\n' "$ORVID_PG_HOST" "$ORVID_PG_PORT" "$reader_pw"
} >"$appdata/postgresql/pgpass.conf"
# Only over TLS, with the server's certificate checked against the one the server was given;
# libpq on Windows looks for it as %APPDATA%\postgresql\root.crt.
[ -n "${ORVID_PG_ROOTCERT:-}" ] || fail "the server was started without TLS"
cp "$ORVID_PG_ROOTCERT" "$appdata/postgresql/root.crt"
server="host=$ORVID_PG_HOST port=$ORVID_PG_PORT dbname=orvid sslmode=verify-full"
out=$(program --central-init "$server user=$ORVID_PG_ADMIN") || fail "--central-init: $(cat "$work/program.err")"
[[ "$out" == *"готовы"* ]] || fail "--central-init said: $out"
pass "the Windows program made the centre's tables: $out"
sed -n '/^## Several stations/,/^## /p' "$src/README.md" | sed -n '/^```sql$/,/^```$/p' | sed '1d;$d' \
  | psql_admin orvid || fail "the README's SQL for the roles fails"
printf "CREATE ROLE station01 LOGIN PASSWORD '%s' IN ROLE orvid_station;\nCREATE ROLE reader01 LOGIN PASSWORD '%s' IN ROLE orvid_reader;\n" \
  "$station_pw" "$reader_pw" | psql_admin postgres

# ---- the station: its settings in the registry, an examination in its archive not yet sent ----
key='HKCU\Software\ORVID\ORVID-Figure\central'
"$wine" reg add "$key" /v connection /d "$server user=station01" /f >/dev/null 2>&1 || fail "reg add connection"
"$wine" reg add "$key" /v readConnection /d "$server user=reader01" /f >/dev/null 2>&1 || fail "reg add readConnection"
"$wine" reg add "$key" /v stationName /d "Windows PC 7" /f >/dev/null 2>&1 || fail "reg add stationName"
localdata=$(dirname "$appdata")/Local
mkdir -p "$localdata/ORVID-Figure"
"$driver" "$localdata/ORVID-Figure/results.sqlite" "$work/reports" "$work/fallback" complete \
  || fail "the examination could not be kept in the station's archive"
out=$(program --central-status) || fail "--central-status: $out $(cat "$work/program.err")"
[[ "$out" == *"Центральное хранилище: доступно"* && "$out" == *"Ждут отправки: 1."* ]] \
  || fail "--central-status before the station ran said: $out"
pass "before the station runs: the centre is reachable, one examination waits"

# ---- the station starts and delivers what waited ----
(cd "$work/app" && exec "$wine" orvid-figure.exe >"$work/station.log" 2>&1) &
spid=$!
row=""
for _ in $(seq 120); do
  row=$(echo "SELECT station_name, status, answered, correct FROM examination" | psql_admin orvid)
  [ -n "$row" ] && break
  sleep 0.5
done
"$wineserver" -k 2>/dev/null || true
wait "$spid" 2>/dev/null || true
[ "$row" = "Windows PC 7|complete|15|11" ] || fail "the centre holds '$row'"
pass "the station delivered the examination when it started: $row"
lines=$(echo "SELECT count(*) FROM report_line" | psql_admin orvid)
[ "$lines" = 32 ] || fail "the centre holds $lines report lines"

out=$(program --central-status) || fail "--central-status: $out"
[[ "$out" == *"Ждут отправки: 0."* ]] || fail "--central-status after the delivery said: $out"
out=$(program --list --central) || fail "--list --central: $(cat "$work/program.err")"
[[ "$out" == *"Windows PC 7"* && "$out" == *"завершено"* ]] || fail "--list --central said: $out"
pass "after it: nothing waits, and the centre's list shows the examination with its station"
echo "all passed; logs in $work"
