#!/usr/bin/env bash
# The translation check on a packaged root whose English name of the hero on
# the title screen holds a character no font draws (U+E000, private use): it
# names the character once, where it is first shown, and exits 1.
set -uo pipefail
bin=$1
src=$2
root=$(mktemp -d)
user=$(mktemp -d)
trap 'rm -rf "$root" "$user"' EXIT
# Everything of the source root by link, but a table of our own.
for e in "$src"/*; do
  [ "$(basename "$e")" = data ] || ln -s "$e" "$root/"
done
mkdir -p "$root/data/i18n"
for e in "$src"/data/*; do
  [ "$(basename "$e")" = i18n ] || ln -s "$e" "$root/data/"
done
sed 's/"HERO_HEDGEHOG": "Hedgehog"/"HERO_HEDGEHOG": "Hedge\\ue000hog \\ue000"/' "$src/data/i18n/en.json" > "$root/data/i18n/en.json"
grep -q 'ue000' "$root/data/i18n/en.json" || { echo "the planted name is missing"; exit 1; }
out=$(FERNWHISK_ROOT=$root FERNWHISK_USER_DIR=$user "$bin" --headless --tool=I18nVerify 2>&1)
code=$?
[ $code -eq 1 ] || { echo "exit $code, wanted 1"; echo "$out"; exit 1; }
grep -q '^I18N FAIL en/lobby missing glyph U+E000 in Hedge' <<<"$out" || { echo "no glyph line"; echo "$out"; exit 1; }
grep -q '^I18N FAIL locales=1 fails=1$' <<<"$out" || { echo "not exactly one failure"; echo "$out"; exit 1; }
echo "I18nVerify reported the character no font draws"
