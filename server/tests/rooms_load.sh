#!/usr/bin/env bash
# The load tool's co-op rooms against a fresh server: a few rooms of four at
# the real rates for two seconds, then a few whose members leave and come
# back; nothing may be lost or misrouted and every member's last roster must
# hold the whole room.
#   rooms_load.sh SERVER LOAD
set -uo pipefail
server=$1
load=$2
work=$(mktemp -d /tmp/fws_rooms_load.XXXXXX)
spid=""
cleanup() {
  [ -n "$spid" ] && kill -TERM "$spid" 2>/dev/null && wait "$spid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
source "$(dirname "$0")/../../scripts/test_server.sh"
start_server "$server" "$work/server" --log-level=warn --rate=10000 \
  --secret=rooms-load-test-secret-0123456789abcdef || exit 1
fail=0
check() {
  local out=$1 status=$2
  echo "$out"
  line=$(grep '^ROOMS ' <<<"$out")
  [ -n "$line" ] || { echo "no ROOMS line (status $status)"; fail=1; return; }
  field() { sed -n "s/.* $1=\([^ ]*\).*/\1/p" <<<"$line"; }
  [ "$status" = 0 ] || { echo "the load tool exited $status"; fail=1; }
  [ "$(field seated)" = 16 ] || { echo "not every member was seated"; fail=1; }
  [ "$(field lost)" = 0 ] || { echo "messages were lost"; fail=1; }
  [ "$(field misrouted)" = 0 ] || { echo "messages were misrouted"; fail=1; }
  [ "$(field rosters_wrong)" = 0 ] || { echo "a roster was wrong"; fail=1; }
}
out=$(timeout 60 "$load" --targets=127.0.0.1:$port --rooms=4 --room-size=4 --seconds=2 --threads=2 --run=play)
check "$out" $?
[ "$(sed -n 's/.* received=\([^ ]*\).*/\1/p' <<<"$line")" -gt 0 ] || { echo "nothing was relayed"; fail=1; }
out=$(timeout 60 "$load" --targets=127.0.0.1:$port --rooms=4 --room-size=4 --seconds=2 --threads=2 --churn --run=churn)
check "$out" $?
[ "$(sed -n 's/.* rejoins=\([^ ]*\).*/\1/p' <<<"$line")" -gt 0 ] || { echo "nobody left and came back"; fail=1; }
[ "$fail" = 0 ] && echo "rooms load ok"
exit "$fail"
