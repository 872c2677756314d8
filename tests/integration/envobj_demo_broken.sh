#!/usr/bin/env bash
# The environment object gallery on a root whose record file does not parse:
# it says FAIL and exits 1 instead of calling an empty gallery fine.
set -uo pipefail
bin=$1
root=$(mktemp -d)
user=$(mktemp -d)
trap 'rm -rf "$root" "$user"' EXIT
mkdir -p "$root/data/env_objects"
echo '[{"id": "crate", "effect": "crate"}]' > "$root/data/env_objects/a.json"
echo '[{broken' > "$root/data/env_objects/b.json"
out=$(FERNWHISK_ROOT=$root FERNWHISK_USER_DIR=$user "$bin" --headless --tool=EnvObjectsDemo 2>&1)
code=$?
[ $code -eq 1 ] || { echo "exit $code, wanted 1"; echo "$out"; exit 1; }
grep -q '^ENVOBJ DEMO FAIL types=1 objects=[0-9]*$' <<<"$out" || { echo "no FAIL line"; echo "$out"; exit 1; }
if grep -q 'ENVOBJ DEMO OK' <<<"$out"; then echo "printed OK as well"; exit 1; fi
echo "EnvObjectsDemo reported the broken record file"
