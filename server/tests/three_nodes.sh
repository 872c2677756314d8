#!/usr/bin/env bash
# Three server nodes on one throw-away PostgreSQL cluster, the load tool's
# clients spread across them, and one node killed while they play: its
# clients must move to the others, and afterwards no account, stored object
# or score that a node acknowledged may be missing.
#   three_nodes.sh SERVER LOAD
# Exits 77 (skipped) where no PostgreSQL cluster can start.
set -uo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
out=$(mktemp /tmp/fws_three_nodes.XXXXXX)
trap 'rm -f "$out"' EXIT
bash "$root/scripts/load_nodes.sh" --server="$1" --load="$2" --db=postgresql --nodes=3 --kill --kill-after=2 \
  --clients=120 --seconds=4 --rps=480 --threads=2 >"$out" 2>&1
status=$?
cat "$out"
[ "$status" = 77 ] && exit 77
line=$(grep '^LOAD ' "$out")
[ -n "$line" ] || { echo "the load tool printed no result (status $status)"; exit 1; }
grep -q '^killed node 2' "$out" || { echo "the node was not killed while the clients played"; exit 1; }
field() { sed -n "s/.* $1=\([^ ]*\).*/\1/p" <<<"$line"; }
fail=0
[ "$status" = 0 ] || { echo "the load run ended with status $status"; fail=1; }
[ "$(field lost)" = 0 ] || { echo "acknowledged data was lost"; fail=1; }
[ "$(field signed_in)" = 120 ] || { echo "not every client signed in"; fail=1; }
[ "$(field node_switches)" -gt 0 ] || { echo "no client moved to another node"; fail=1; }
[ "$(field requests)" -gt 0 ] || { echo "no request was answered"; fail=1; }
[ "$fail" = 0 ] && echo "three nodes ok"
exit "$fail"
