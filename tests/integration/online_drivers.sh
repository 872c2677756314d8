#!/usr/bin/env bash
# The online test drivers against a fresh game server started here, with its
# developer option: OnlineSmoke, BackendSmoke, or a CoopE2E host with one client (coop) or three
# (coop4).
#
#   online_drivers.sh GAME SERVER sqlite|postgresql online|backend|coop|coop4
#
# On PostgreSQL it is run by scripts/with_pg.sh (FWS_TEST_PG_URL). Every wait
# has a deadline; the scratch folders go at the end.
set -uo pipefail
game=$1
server=$2
db=$3
what=$4
work=$(mktemp -d /tmp/fw_online_it.XXXXXX)
spid=""
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill -9 "$p" 2>/dev/null; done
  [ -n "$spid" ] && kill -TERM "$spid" 2>/dev/null && wait "$spid" 2>/dev/null
  if [ -n "${KEEP_WORK:-}" ]; then echo "work kept in $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT
dbarg=()
if [ "$db" = postgresql ]; then
  [ -n "${FWS_TEST_PG_URL:-}" ] || { echo "no PostgreSQL cluster (run through with_pg.sh)"; exit 77; }
  dbarg=(--db="$FWS_TEST_PG_URL")
fi
source "$(dirname "$0")/../../scripts/test_server.sh"
start_server "$server" "$work/server" --dev --log-level=warn "${dbarg[@]}" \
  --secret=online-drivers-test-secret-0123456789 || exit 1
export FERNWHISK_SERVER="127.0.0.1:$port:http"
unset FERNWHISK_SERVER_KEY FERNWHISK_AUTOLOGIN

# One driver: its output in $work/NAME.out, its status echoed.
drive() {
  local name=$1
  shift
  FERNWHISK_USER_DIR="$work/user_$name" timeout 100 "$game" --headless "$@" >"$work/$name.out" 2>"$work/$name.err"
}

fail=0
case "$what" in
  online)
    drive online --tool=OnlineSmoke
    status=$?
    cat "$work/online.out"
    checks=$(grep -c '^\[PASS\]' "$work/online.out")
    [ "$status" = 0 ] || { echo "OnlineSmoke exited $status"; fail=1; }
    ! grep -q '^\[FAIL\]' "$work/online.out" || { echo "a check failed"; fail=1; }
    [ "$checks" = 12 ] || { echo "$checks checks passed, not 12"; fail=1; }
    grep -qx 'FAILS=0' "$work/online.out" || { echo "no FAILS=0"; fail=1; }
    ;;
  backend)
    drive backend --tool=BackendSmoke
    status=$?
    cat "$work/backend.out"
    [ "$status" = 0 ] || { echo "BackendSmoke exited $status"; fail=1; }
    [ "$(grep -c '^\[PASS\]' "$work/backend.out")" = 8 ] || { echo "not every check passed"; fail=1; }
    [ "$(tail -1 "$work/backend.out")" = "SUMMARY fails=0" ] || { echo "no SUMMARY fails=0 at the end"; fail=1; }
    ;;
  coop|coop4)
    # A stale hand-over of an earlier run must not pass for this one's.
    mkdir -p "$work/x"
    printf 'CoopE2E\n' >"$work/x/fernwhisk_tool_folder.txt"
    printf '"STALE1"' >"$work/x/host.code"
    roles=(host client)
    [ "$what" = coop4 ] && roles=(host client client2 client3)
    args=(dir="$work/x" players=${#roles[@]} seconds=16 scale=0.2 wait=20)
    for role in "${roles[@]}"; do
      drive "$role" --tool=CoopE2E -- role="$role" "${args[@]}" &
      pids+=($!)
    done
    statuses=()
    for p in "${pids[@]}"; do wait "$p"; statuses+=($?); done
    pids=()
    for role in "${roles[@]}"; do grep -v ' s {' "$work/$role.out"; done
    step() { grep -q "^E2E $1 $2 .*\"ok\":true" "$work/$1.out" || { echo "step $2 of $1 did not pass"; fail=1; }; }
    for s in login social_socket lobby party room_chat run_started down_client revived_client down_host revived_host \
             end_requested results run_report friends invite_sent lb_global lb_friends lb_best_run; do step host $s; done
    for role in "${roles[@]:1}"; do
      for s in login social_socket lobby party room_chat run_started disconnect rejoin results run_report friends \
               invite_received lb_global lb_friends lb_best_run; do step "$role" $s; done
    done
    grep -q '^E2E host \(env_forced\|env_object\) .*"ok":true' "$work/host.out" || { echo "no environment step"; fail=1; }
    grep -q '^E2E host s {' "$work/host.out" || { echo "the host sampled nothing"; fail=1; }
    # The exit status is the count of failed steps, as the last record says.
    for i in "${!roles[@]}"; do
      role=${roles[$i]}
      st=${statuses[$i]}
      n=$(sed -n "s/^E2E $role done {\"fails\":\([0-9]*\).*/\1/p" "$work/$role.out")
      [ -n "$n" ] || { echo "$role printed no done"; fail=1; continue; }
      [ "$st" = "$n" ] || { echo "$role exited $st with $n failed steps"; fail=1; }
      [ -s "$work/x/$role.jsonl" ] || { echo "$role wrote no records"; fail=1; }
    done
    ;;
  alone)
    # A client without a host gives up after its hand-over wait.
    mkdir -p "$work/x"
    drive client --tool=CoopE2E -- role=client dir="$work/x" wait=2
    status=$?
    cat "$work/client.out"
    grep -q '^E2E client abort ' "$work/client.out" || { echo "no abort"; fail=1; }
    grep -q '^E2E client done {"fails":1' "$work/client.out" || { echo "no done with one failure"; fail=1; }
    [ "$status" = 1 ] || { echo "exit status $status, not 1"; fail=1; }
    ! grep -q '^E2E client party' "$work/client.out" || { echo "it went on after the abort"; fail=1; }
    ;;
  refuse)
    # A folder that is not the tool's (a player's device file in it) is
    # refused and left as it was.
    mkdir -p "$work/player"
    printf 'device-of-a-player' >"$work/player/online_device.txt"
    for tool in OnlineSmoke:user OnlineSmoke:user2 CoopE2E:user CoopE2E:dir; do
      drive refuse --tool=${tool%%:*} -- dir="$work/x" ${tool#*:}="$work/player"
      status=$?
      [ "$status" = 2 ] || { echo "$tool took the player's folder (status $status)"; fail=1; }
      grep -q "refusing" "$work/refuse.err" || { echo "$tool gave no reason"; fail=1; }
    done
    [ "$(cat "$work/player/online_device.txt")" = device-of-a-player ] || { echo "the device file changed"; fail=1; }
    [ "$(ls "$work/player")" = online_device.txt ] || { echo "files were added to the player's folder"; fail=1; }
    ;;
  *)
    echo "unknown driver $what"
    exit 2
    ;;
esac
[ "$fail" = 0 ] && echo "online drivers ok: $what on $db"
exit "$fail"
