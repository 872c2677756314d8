#!/usr/bin/env bash
# BalanceSim plays the same runs whatever its speed: one seed prints the same
# SIM lines at ts=1, 8 and 100, and each output ends with its SIMSPEED line.
set -uo pipefail
bin=$1
root=$2
user=$(mktemp -d)
trap 'rm -rf "$user"' EXIT
first=""
for ts in 1 8 100; do
    out=$(FERNWHISK_ROOT=$root FERNWHISK_USER_DIR=$user "$bin" --headless --tool=BalanceSim -- runs=2 cap=45 seed=5 ts=$ts 2>/dev/null)
    code=$?
    [ $code -eq 0 ] || { echo "ts=$ts: exit $code"; exit 1; }
    sims=$(grep '^SIM ' <<<"$out")
    [ "$(wc -l <<<"$sims")" -eq 2 ] || { echo "ts=$ts: wanted 2 SIM lines"; exit 1; }
    tail -n 1 <<<"$out" | grep -Eq '^SIMSPEED game_s=[0-9.]+ wall_s=[0-9.]+ ratio=[0-9.]+$' ||
        { echo "ts=$ts: the last line is no SIMSPEED line"; exit 1; }
    if [ -z "$first" ]; then
        first=$sims
    elif [ "$sims" != "$first" ]; then
        echo "ts=$ts: SIM lines differ from ts=1"
        diff <(echo "$first") <(echo "$sims") | head -5
        exit 1
    fi
done
echo "same SIM lines at ts=1, 8 and 100"
