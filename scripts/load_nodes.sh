#!/usr/bin/env bash
# Load figures for the game server: N server nodes on one database, the load
# tool spread across them, and optionally one node killed mid-test (its
# clients must move to another node and nothing acknowledged may be lost).
#
#   bash scripts/load_nodes.sh [--nodes=1] [--db=sqlite|postgresql] [--kill]
#                              [--kill-after=8] [--build=build-rel]
#                              [--server=PATH] [--load=PATH] [--broadcast]
#                              [load tool options ...]
#
# PostgreSQL runs in a throw-away cluster (scripts/with_pg.sh; exit 77 when
# none can start here). FWS_SERVER_ARGS adds options to every node (say
# "--workers=32"). Every wait has a deadline: a node that never answers ends
# the script, and the load tool gets its run time plus a minute.
# --broadcast sends one mail to all players (admin mail send) before the load
# starts, for the "mail" mix.
set -euo pipefail
cd "$(dirname "$0")/.."
nodes=1 db=sqlite kill_one=0 kill_after=8 build=build-rel server="" load="" broadcast=0
load_args=()
for a in "$@"; do
  case "$a" in
    --nodes=*) nodes=${a#--nodes=} ;;
    --db=*) db=${a#--db=} ;;
    --kill) kill_one=1 ;;
    --kill-after=*) kill_after=${a#--kill-after=} ;;
    --build=*) build=${a#--build=} ;;
    --server=*) server=${a#--server=} ;;
    --load=*) load=${a#--load=} ;;
    --broadcast) broadcast=1 ;;
    *) load_args+=("$a") ;;
  esac
done
if [ "$db" = postgresql ] && [ -z "${FWS_TEST_PG_URL:-}" ]; then
  exec bash scripts/with_pg.sh bash "$0" "$@"
fi
server=${server:-$build/server/fernwhisk-server}
load=${load:-$build/server/fernwhisk-load}
[ -x "$server" ] && [ -x "$load" ] || { echo "build $server and $load first" >&2; exit 1; }
work=$(mktemp -d /tmp/fws_load.XXXXXX)
pids=()
dbname=""
cleanup() {
  for p in "${pids[@]}"; do kill -9 "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
  if [ -n "$dbname" ]; then psql "$FWS_TEST_PG_URL" -qc "DROP DATABASE IF EXISTS $dbname" >/dev/null 2>&1 || true; fi
}
trap cleanup EXIT
url="$work/shared.db"
if [ "$db" = postgresql ]; then
  # A database of this run's own: runs may share one cluster (the tests do).
  dbname="fws_load_$$_$RANDOM"
  psql "$FWS_TEST_PG_URL" -qc "CREATE DATABASE $dbname" >/dev/null
  url="${FWS_TEST_PG_URL%/*}/$dbname"
elif [ "$nodes" -gt 1 ]; then
  echo "several nodes need PostgreSQL (--db=postgresql)" >&2
  exit 1
fi
targets=""
for i in $(seq 1 "$nodes"); do
  port=$(( 28000 + RANDOM % 2000 + i ))
  "$server" --listen=127.0.0.1:$port --data="$work/node$i" --db="$url" --log-level=warn --rate=1000 \
    --secret=load-test-shared-secret-0123456789abcdef ${FWS_SERVER_ARGS:-} >"$work/node$i.log" 2>&1 &
  pids+=($!)
  # The first node migrates the schema; the others start once it answers.
  up=0
  for _ in $(seq 1 150); do
    if curl -sf --max-time 2 "http://127.0.0.1:$port/healthz" >/dev/null 2>&1; then up=1; break; fi
    sleep 0.1
  done
  [ "$up" = 1 ] || { echo "node $i does not answer:" >&2; cat "$work/node$i.log" >&2; exit 1; }
  targets="${targets:+$targets,}127.0.0.1:$port"
done
if [ "$broadcast" = 1 ]; then
  timeout 30 "$server" admin mail send --to=all --title="Load test" --body="A mail to every player" \
    --attachments='[{"type":"gold","amount":100}]' --db="$url" --data="$work/node1"
fi
if [ "$kill_one" = 1 ]; then
  victim=${pids[1]:-${pids[0]}}
  ( sleep "$kill_after"; kill -9 "$victim" && echo "killed node 2 at $kill_after s" ) &
fi
seconds=10
for a in "${load_args[@]}"; do case "$a" in --seconds=*) seconds=${a#--seconds=} ;; esac; done
timeout "$(( ${seconds%.*} + 60 ))" "$load" --targets="$targets" "${load_args[@]}"
