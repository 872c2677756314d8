#!/usr/bin/env bash
# The translation check on a packaged root whose English table breaks the
# home screen, and exits 1 naming what it saw once:
#   glyph    the hero's name holds a character no font draws (U+E000, private use);
#   raw_key  the Heroes button's text is missing, so its key would show.
set -uo pipefail
bin=$1
src=$2
case_name=${3:-glyph}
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
if [ "$case_name" = raw_key ]; then
  sed '/"HUB_HEROES": /d' "$src/data/i18n/en.json" > "$root/data/i18n/en.json"
  grep -q '"HUB_HEROES"' "$root/data/i18n/en.json" && { echo "the key is still there"; exit 1; }
  want='^I18N FAIL en/lobby raw key HUB_HEROES'
else
  sed 's/"HERO_HEDGEHOG": "Hedgehog"/"HERO_HEDGEHOG": "Hedge\\ue000hog \\ue000"/' "$src/data/i18n/en.json" > "$root/data/i18n/en.json"
  grep -q 'ue000' "$root/data/i18n/en.json" || { echo "the planted name is missing"; exit 1; }
  want='^I18N FAIL en/lobby missing glyph U+E000 in Hedge'
fi
out=$(FERNWHISK_ROOT=$root FERNWHISK_USER_DIR=$user "$bin" --headless --tool=I18nVerify 2>&1)
code=$?
[ $code -eq 1 ] || { echo "exit $code, wanted 1"; echo "$out"; exit 1; }
grep -q "$want" <<<"$out" || { echo "no line matching $want"; echo "$out"; exit 1; }
grep -q '^I18N FAIL locales=1 fails=1$' <<<"$out" || { echo "not exactly one failure"; echo "$out"; exit 1; }
echo "I18nVerify reported the $case_name case"
