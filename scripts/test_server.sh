# Sourced by the tests that talk to a real game server:
#   start_server SERVER DATA_DIR [OPTIONS...]
# starts it on 127.0.0.1 at a random free port with DATA_DIR as its data folder
# (its log in DATA_DIR.log), sets $port and $spid, and waits up to ten
# seconds for /healthz; on no answer it prints the log and returns 1.
start_server() {
  local server=$1 dir=$2
  shift 2
  # A port another program holds answers /healthz for that program: the
  # server must still be running once it answers, else another port.
  for _ in 1 2 3 4 5; do
    port=$(( 31000 + RANDOM % 9000 ))
    "$server" --listen=127.0.0.1:$port --data="$dir" "$@" >"$dir.log" 2>&1 &
    spid=$!
    for _ in $(seq 1 100); do
      kill -0 "$spid" 2>/dev/null || break
      if curl -sf --max-time 2 "http://127.0.0.1:$port/healthz" >/dev/null 2>&1; then
        kill -0 "$spid" 2>/dev/null && return 0
        break
      fi
      sleep 0.1
    done
    kill -0 "$spid" 2>/dev/null && break
    wait "$spid" 2>/dev/null
  done
  echo "the server does not answer"
  cat "$dir.log"
  return 1
}
