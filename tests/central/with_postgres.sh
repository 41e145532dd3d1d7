#!/usr/bin/env bash
# Runs a command beside a PostgreSQL server of its own: a new cluster in a temporary folder,
# reachable only on a Unix socket there, with password logins. The server refuses to run as
# root, so under root it runs as "nobody", which owns the folder. The server is stopped and the
# folder removed however the command ends.
#
# The command finds the server through ORVID_PG_* variables and PGPASSFILE (the administrator's
# password, made up here). Exit code 77 (skipped) when the server programs are not installed.
# With ORVID_PG_TCP=1 the server listens on a free port of 127.0.0.1 instead, for clients that
# cannot reach a Unix socket (Windows programs under wine), and takes only TLS connections, with a
# certificate made here for 127.0.0.1 (ORVID_PG_ROOTCERT names it for the clients to check).
. "$(dirname "$0")/../private_tmp.sh"  # a temporary folder of this test's own
set -euo pipefail

bindir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1 || true)
if [ -z "$bindir" ] || [ ! -x "$bindir/initdb" ] || [ ! -x "$bindir/pg_ctl" ]; then
  echo "SKIPPED: the PostgreSQL server programs are not installed (Debian package postgresql)" >&2
  exit 77
fi

root=$(mktemp -d /tmp/orvid-pg.XXXXXX)
runas=()
if [ "$(id -u)" -eq 0 ]; then
  runas=(runuser -u nobody --)
  chown nobody "$root"
fi
chmod 0700 "$root"

stop() {
  if [ -f "$root/data/postmaster.pid" ]; then
    "${runas[@]}" "$bindir/pg_ctl" -D "$root/data" -m immediate -w stop >/dev/null 2>&1 || true
  fi
  rm -rf "$root"
}
trap stop EXIT
trap 'exit 130' INT TERM

admin=orvid_admin
password=$(od -An -N24 -tx1 /dev/urandom | tr -d ' \n')
printf '%s\n' "$password" >"$root/adminpw"
[ ${#runas[@]} -eq 0 ] || chown nobody "$root/adminpw"
"${runas[@]}" "$bindir/initdb" -D "$root/data" -U "$admin" --pwfile="$root/adminpw" \
  --auth=scram-sha-256 -E UTF8 --locale=C.UTF-8 >"$root/initdb.log" 2>&1 ||
  { cat "$root/initdb.log" >&2; exit 1; }
rm -f "$root/adminpw"
mkdir "$root/socket"
[ ${#runas[@]} -eq 0 ] || chown nobody "$root/socket"
port=5432
listen="''"
host="$root/socket"
if [ "${ORVID_PG_TCP:-}" = 1 ]; then
  port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  listen="'127.0.0.1'"
  host=127.0.0.1
fi
cat >>"$root/data/postgresql.conf" <<CONF
listen_addresses = $listen
unix_socket_directories = '$root/socket'
port = $port
fsync = off
max_connections = 100
CONF
if [ "${ORVID_PG_TCP:-}" = 1 ]; then
  openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=127.0.0.1" \
    -addext "subjectAltName=IP:127.0.0.1" -keyout "$root/data/server.key" \
    -out "$root/data/server.crt" >"$root/openssl.log" 2>&1 || { cat "$root/openssl.log" >&2; exit 1; }
  [ ${#runas[@]} -eq 0 ] || chown nobody "$root/data/server.key" "$root/data/server.crt"
  chmod 0600 "$root/data/server.key"
  printf "ssl = on\n" >>"$root/data/postgresql.conf"
  # Over the network only TLS; the socket as before.
  printf 'local all all scram-sha-256\nhostssl all all 127.0.0.1/32 scram-sha-256\n' >"$root/data/pg_hba.conf"
  cp "$root/data/server.crt" "$root/root.crt"
  export ORVID_PG_ROOTCERT="$root/root.crt"
fi
"${runas[@]}" "$bindir/pg_ctl" -D "$root/data" -l "$root/data/server.log" -w start >/dev/null

umask 077
printf '%s:%s:*:%s:%s\n' "$host" "$port" "$admin" "$password" >"$root/pgpass"

export ORVID_PG_BIN="$bindir"
export ORVID_PG_DATA="$root/data"
export ORVID_PG_HOST="$host"
export ORVID_PG_PORT="$port"
export ORVID_PG_ADMIN="$admin"
export ORVID_PG_RUNAS="${runas[*]}"
export ORVID_PG_ROOT="$root"
export PGPASSFILE="$root/pgpass"
"$@"
