#!/usr/bin/env bash
# ParseAll reports a broken file deeper in the tree, goes on, skips hidden and
# addons folders, and exits 1 because something failed to load.
set -uo pipefail
bin=$1
root=$(mktemp -d)
user=$(mktemp -d)
trap 'rm -rf "$root" "$user"' EXIT
mkdir -p "$root/data/heroes" "$root/src/deep/er" "$root/addons/x" "$root/.hidden"
echo '{"id": "ok"}' > "$root/data/heroes/ok.json"
echo '{broken' > "$root/src/deep/er/broken.json"
echo '{broken' > "$root/src/deep/er/zz_also_broken.json"
echo '{broken' > "$root/addons/x/ignored.json"
echo '{broken' > "$root/.hidden/ignored.json"
out=$(FERNWHISK_ROOT=$root FERNWHISK_USER_DIR=$user "$bin" --tool=ParseAll 2>&1)
code=$?
[ $code -eq 1 ] || { echo "exit $code, wanted 1"; exit 1; }
grep -q 'broken.json does not parse' <<<"$out" || { echo "broken file not reported"; exit 1; }
grep -q 'zz_also_broken.json does not parse' <<<"$out" || { echo "walk stopped at the first failure"; exit 1; }
if grep -q 'ignored.json' <<<"$out"; then echo "skipped folder was loaded"; exit 1; fi
echo "ParseAll reported the broken files"
