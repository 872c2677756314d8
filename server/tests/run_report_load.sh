#!/usr/bin/env bash
# Finished runs reported by many players at once, in clans of twenty: every
# acknowledged report must be on the map's board and in its clan's week.
#   run_report_load.sh SERVER LOAD sqlite|postgresql
# Exits 77 (skipped) where no PostgreSQL cluster can start.
set -uo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
out=$(mktemp /tmp/fws_run_report_load.XXXXXX)
trap 'rm -f "$out"' EXIT
bash "$root/scripts/load_nodes.sh" --server="$1" --load="$2" --db="$3" --mix=run_report \
  --clients=45 --seconds=2 --threads=2 >"$out" 2>&1
status=$?
cat "$out"
[ "$status" = 77 ] && exit 77
line=$(grep '^LOAD ' "$out")
[ -n "$line" ] || { echo "the load tool printed no result (status $status)"; exit 1; }
field() { sed -n "s/.* $1=\([^ ]*\).*/\1/p" <<<"$line"; }
fail=0
[ "$status" = 0 ] || { echo "the load run ended with status $status"; fail=1; }
[ "$(field lost)" = 0 ] || { echo "an acknowledged report is missing from a board or a clan's week"; fail=1; }
[ "$(field clan_members)" = 45 ] || { echo "not every client played in a clan"; fail=1; }
[ "$(field clans)" = 3 ] || { echo "not every clan's week was checked"; fail=1; }
[ "$(field requests)" -gt 0 ] || { echo "no report was answered"; fail=1; }
[ "$fail" = 0 ] && echo "run report load ok"
exit "$fail"
