#!/usr/bin/env bash
# The server binary with no arguments: it makes its data folder under
# XDG_DATA_HOME with an embedded database and a secret only its owner can
# read, answers /healthz, and stops cleanly (status 0) on SIGTERM.
set -uo pipefail
server=$1
home=$(mktemp -d /tmp/fws_start.XXXXXX)
trap 'rm -rf "$home"' EXIT
port=$(( 30000 + RANDOM % 5000 ))
XDG_DATA_HOME="$home" FERNWHISK_SERVER_LISTEN="127.0.0.1:$port" "$server" >"$home/log" 2>&1 &
pid=$!
ok=0
for _ in $(seq 1 100); do
  if curl -sf "http://127.0.0.1:$port/healthz" >/dev/null 2>&1; then ok=1; break; fi
  sleep 0.1
done
[ "$ok" = 1 ] || { echo "no answer on /healthz"; cat "$home/log"; kill "$pid"; exit 1; }
data="$home/fernwhisk-server"
[ -f "$data/fernwhisk.db" ] || { echo "no database in $data"; exit 1; }
mode=$(stat -c %a "$data/secret.key")
[ "$mode" = 600 ] || { echo "secret.key has mode $mode"; exit 1; }
kill -TERM "$pid"
wait "$pid"
status=$?
[ "$status" = 0 ] || { echo "exit status $status after SIGTERM"; cat "$home/log"; exit 1; }
grep -q 'msg=stopped' "$home/log" || { echo "no clean stop in the log"; cat "$home/log"; exit 1; }
echo "start and stop ok"
