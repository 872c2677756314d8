#!/usr/bin/env bash
# A developer tool that plays runs, killed at random moments, leaves the
# player's folder exactly as it was: the profile, the settings and an
# unfinished run's snapshot byte for byte, and no file added. A tool that
# ends normally also removes its own scratch folder.
set -euo pipefail
bin=$1
user=$(mktemp -d)
tmp=$(mktemp -d)
trap 'rm -rf "$user" "$tmp"' EXIT

printf '{"version": 3, "gold": 4321, "heroes": {"hedgehog": true, "fox": true}, "selected_hero": "fox"}' \
  > "$user/profile.json"
printf '[settings]\nmusic_volume=0.25\nlanguage="en"\n' > "$user/settings.cfg"
printf '{"hero": "fox", "mode": "solo", "seed": 5, "stage": 2, "gold": 17, "kills": 40}' > "$user/run_snapshot.json"
before=$(cd "$user" && ls -A | sort && cat profile.json settings.cfg run_snapshot.json | sha256sum)

check() {
  local now
  now=$(cd "$user" && ls -A | sort && cat profile.json settings.cfg run_snapshot.json | sha256sum)
  [ "$now" = "$before" ] || { echo "$1: the player's folder changed"; ls -la "$user"; exit 1; }
}

# A whole short run, ended normally.
TMPDIR=$tmp FERNWHISK_USER_DIR=$user timeout 120 "$bin" --headless --tool=BalanceSim -- runs=1 cap=20 >/dev/null 2>&1
check "after a normal end"
[ -z "$(ls -A "$tmp")" ] || { echo "the tool left its scratch folder behind"; exit 1; }

# Killed at random moments spread over the first seconds: at start-up, while
# the first run plays (its snapshot is written within about two seconds) and
# after runs have ended (each writes its profile).
for i in 1 2 3 4 5 6; do
  TMPDIR=$tmp FERNWHISK_USER_DIR=$user "$bin" --headless --tool=BalanceSim -- runs=50 cap=300 ts=8 >/dev/null 2>&1 &
  pid=$!
  sleep "$((i - 1)).$((RANDOM % 10))"
  kill -9 "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  check "after kill $i"
done
echo "the player's files survived every killed tool"
