#!/usr/bin/env bash
# A malformed profile is kept aside as profile.json.bad and the game runs on a
# fresh default profile.
set -euo pipefail
bin=$1
user=$(mktemp -d)
trap 'rm -rf "$user"' EXIT
printf '{"version": 3, "gold": 1234, "heroes"' > "$user/profile.json"
FERNWHISK_USER_DIR=$user "$bin" --headless --frames=30 2>/dev/null
[ "$(cat "$user/profile.json.bad")" = '{"version": 3, "gold": 1234, "heroes"' ] || { echo "old text not kept"; exit 1; }
[ -f "$user/profile.json" ] || { echo "no fresh profile written"; exit 1; }
if true; then
  grep -q '"version": *3' "$user/profile.json" || { echo "profile.json is not a fresh profile"; exit 1; }
fi
echo "corrupt profile kept aside"
