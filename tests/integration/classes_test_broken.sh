#!/usr/bin/env bash
# ClassesTest on a packaged root where the bee has only seven spells: the
# bee's spell check fails, the other heroes' pass, and the exit status counts
# the failures. The elite simulation is cut to no time at all (its checks fail
# too), so the run stays short; the user folder is never written.
set -uo pipefail
bin=$1
src=$2
root=$(mktemp -d)
user=$(mktemp -d)
trap 'rm -rf "$root" "$user"' EXIT
for entry in "$src"/*; do
  name=$(basename "$entry")
  case $name in data|build*) ;; *) ln -s "$entry" "$root/$name" ;; esac
done
cp -r "$src/data" "$root/data"
python3 - "$root/data/heroes/bee.json" <<'PY'
import json, sys
path = sys.argv[1]
hero = json.load(open(path))
hero["spells"] = hero["spells"][:7]
json.dump(hero, open(path, "w"))
PY
out=$(FERNWHISK_ROOT=$root FERNWHISK_USER_DIR=$user "$bin" --headless --tool=ClassesTest -- sim=0 2>&1)
code=$?
grep -q '^CLASSES FAIL bee owns 8 exclusive spells$' <<<"$out" || { echo "the bee's spells were not failed"; echo "$out"; exit 1; }
grep -q '^CLASSES ok   fox owns 8 exclusive spells$' <<<"$out" || { echo "the fox's spells did not pass"; echo "$out"; exit 1; }
grep -q '^CLASSES ok   fox class mechanic fox_hunters_focus (kill)$' <<<"$out" || { echo "the fox's meter did not pass"; echo "$out"; exit 1; }
grep -q '^CLASSES elites=' <<<"$out" || { echo "no elite summary"; exit 1; }
grep -q '^CLASSES FAIL ([0-9]* fails)$' <<<"$out" || { echo "no failing last line"; echo "$out"; exit 1; }
[ $code -ge 1 ] || { echo "exit $code, wanted 1 or more"; exit 1; }
[ -z "$(ls -A "$user")" ] || { echo "the user folder was written"; ls -A "$user"; exit 1; }
echo "ClassesTest failed the seven-spell hero with exit $code"
