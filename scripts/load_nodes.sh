#!/usr/bin/env bash
# Load figures for the game server: N server nodes on one database, the load
# tool spread across them, and optionally one node killed mid-test (its
# clients must move to another node and nothing acknowledged may be lost).
#
#   bash scripts/load_nodes.sh [--nodes=1] [--db=sqlite|postgresql] [--kill]
#                              [--build=build-rel] [load tool options ...]
#
# PostgreSQL runs in a throw-away cluster (scripts/with_pg.sh). FWS_SERVER_ARGS
# adds options to every node (say "--workers=32").
set -euo pipefail
cd "$(dirname "$0")/.."
nodes=1 db=sqlite kill_one=0 build=build-rel
load_args=()
for a in "$@"; do
  case "$a" in
    --nodes=*) nodes=${a#--nodes=} ;;
    --db=*) db=${a#--db=} ;;
    --kill) kill_one=1 ;;
    --build=*) build=${a#--build=} ;;
    *) load_args+=("$a") ;;
  esac
done
if [ "$db" = postgresql ] && [ -z "${FWS_TEST_PG_URL:-}" ]; then
  exec bash scripts/with_pg.sh bash "$0" "$@"
fi
server="$build/server/fernwhisk-server"
load="$build/server/fernwhisk-load"
[ -x "$server" ] && [ -x "$load" ] || { echo "build $server and $load first" >&2; exit 1; }
work=$(mktemp -d /tmp/fws_load.XXXXXX)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
url="$work/shared.db"
if [ "$db" = postgresql ]; then
  psql "$FWS_TEST_PG_URL" -qc "CREATE DATABASE fws_load" >/dev/null
  url="${FWS_TEST_PG_URL%/*}/fws_load"
elif [ "$nodes" -gt 1 ]; then
  echo "several nodes need PostgreSQL (--db=postgresql)" >&2
  exit 1
fi
targets=""
for i in $(seq 1 "$nodes"); do
  port=$(( 28000 + RANDOM % 2000 + i ))
  mkdir -p "$work/node$i"
  cp -n "$work/node1/secret.key" "$work/node$i/" 2>/dev/null || true
  "$server" --listen=127.0.0.1:$port --data="$work/node$i" --db="$url" --log-level=warn --rate=1000 \
    --secret=load-test-shared-secret-0123456789abcdef ${FWS_SERVER_ARGS:-} >"$work/node$i.log" 2>&1 &
  pids+=($!)
  targets="${targets:+$targets,}127.0.0.1:$port"
  sleep 0.5
done
sleep 1
if [ "$kill_one" = 1 ]; then
  ( sleep 8; kill -9 "${pids[1]:-${pids[0]}}" && echo "killed node 2 at 8 s" ) &
fi
"$load" --targets="$targets" "${load_args[@]}"
