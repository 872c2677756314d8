#!/usr/bin/env bash
# Runs a command with a throw-away PostgreSQL cluster: initdb and pg_ctl in a
# temporary folder (as the "postgres" or "nobody" user when run as root, since
# PostgreSQL refuses to run as root), the admin URL in FWS_TEST_PG_URL, and
# the cluster removed afterwards. Exits 77 (skipped) with a clear message
# when no cluster can be started here.
set -uo pipefail
bindir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)
if [ -z "$bindir" ] || [ ! -x "$bindir/initdb" ]; then
  echo "with_pg: PostgreSQL is not installed (initdb not found); PostgreSQL tests skipped" >&2
  exit 77
fi
dir=$(mktemp -d /tmp/fws_pg.XXXXXX)
run_as=()
if [ "$(id -u)" -eq 0 ]; then
  user=postgres
  getent passwd postgres >/dev/null || user=nobody
  chown "$user" "$dir"
  chmod 700 "$dir"
  run_as=(runuser -u "$user" --)
fi
port=$(( 20000 + (RANDOM % 20000) ))
cleanup() {
  "${run_as[@]}" "$bindir/pg_ctl" -D "$dir/data" -m immediate stop >/dev/null 2>&1
  rm -rf "$dir"
}
trap cleanup EXIT
if ! "${run_as[@]}" "$bindir/initdb" -D "$dir/data" -U postgres -A trust --no-sync >"$dir/initdb.log" 2>&1; then
  echo "with_pg: initdb failed; PostgreSQL tests skipped:" >&2
  tail -5 "$dir/initdb.log" >&2
  exit 77
fi
if ! "${run_as[@]}" "$bindir/pg_ctl" -D "$dir/data" -l "$dir/pg.log" -w -t 30 \
     -o "-p $port -k $dir -c listen_addresses=127.0.0.1 -c fsync=off -c max_connections=300" start >/dev/null 2>&1; then
  echo "with_pg: the cluster did not start; PostgreSQL tests skipped:" >&2
  tail -5 "$dir/pg.log" >&2
  exit 77
fi
export FWS_TEST_PG_URL="postgresql://postgres@127.0.0.1:$port/postgres"
"$@"
