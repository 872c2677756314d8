#!/usr/bin/env bash
# A killed game reports itself: the game runs headless against a local
# server, is killed in the foreground, and at its next start
# sends one "crash" report naming the killed run with its log's tail; the
# operator then sees it with `admin crashes`.
#
#   crash_report.sh GAME SERVER
#
# Every wait has a deadline; the scratch folders go at the end.
set -uo pipefail
game=$1
server=$2
work=$(mktemp -d /tmp/fw_crash_it.XXXXXX)
spid=""
gpid=""
cleanup() {
  [ -n "$gpid" ] && kill -9 "$gpid" 2>/dev/null
  [ -n "$spid" ] && kill -TERM "$spid" 2>/dev/null && wait "$spid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
source "$(dirname "$0")/../../scripts/test_server.sh"
start_server "$server" "$work/server" --log-level=warn --secret=crash-report-test-secret-0123456789abcdef || exit 1
export FERNWHISK_USER_DIR="$work/user" FERNWHISK_SERVER="127.0.0.1:$port:http" FERNWHISK_AUTOLOGIN=1

# The first run: killed while it plays in the foreground.
"$game" --headless --frames=100000000 >"$work/run1.log" 2>&1 &
gpid=$!
flag="$work/user/crash/running.flag"
for _ in $(seq 1 100); do [ -s "$flag" ] && break; sleep 0.1; done
[ -s "$flag" ] || { echo "the first run wrote no running flag"; cat "$work/run1.log"; exit 1; }
first=$(cat "$flag")
sleep 1
kill -9 "$gpid"
wait "$gpid" 2>/dev/null
gpid=""

# The second run finds the flag, reports it and flushes within its 30 s of frames.
timeout 120 "$game" --headless --frames=1800 >"$work/run2.log" 2>&1 || { echo "the second run failed"; tail -20 "$work/run2.log"; exit 1; }
out=$(timeout 30 "$server" admin crashes --data="$work/server") || { echo "admin crashes failed"; exit 1; }
echo "$out"
echo "$out" | grep -q "\[crash\] abnormal exit in previous session $first" || { echo "no crash report naming $first"; exit 1; }
# The tail of the killed run's log came with it.
echo "$out" | grep -q "    | .*Crash: run $first started" || { echo "the crash report carries no log tail"; exit 1; }
[ ! -e "$flag" ] || { echo "a normal end left the running flag"; exit 1; }
echo "crash report ok"
