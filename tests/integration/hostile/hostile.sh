#!/usr/bin/env bash
# One case of the hostile-file corpus against the real binary, headless:
#   hostile.sh BINARY CASE
# The case's files are made here (deep nesting, truncation, garbage, numbers
# out of range, wrong types, byte-order marks, huge image headers, bad
# formats in translations, hostile snapshots). Every case must exit 0, say
# the warning it should, trip no sanitizer, and leave the player's files as
# they were or kept aside as a copy.
set -euo pipefail
bin=$1
case_name=$2
src=${FERNWHISK_ROOT:?FERNWHISK_ROOT names the packaged root}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
user=$work/user
root=$work/root
saved=$work/saved
log=$work/log
mkdir -p "$user" "$root" "$saved"

fail() {
  echo "$case_name: $*"
  echo "--- output ---"
  cat "$log" 2>/dev/null || true
  exit 1
}

# Text nested n levels deep: lists, or records when given "{".
deep() {
  local n=$1 open=${2:-[}
  local close=']'
  [ "$open" = "{" ] && { printf '%*s' "$n" | sed 's/ /{"a":/g'; printf '1'; printf '%*s' "$n" | tr ' ' '}'; return; }
  printf '%*s' "$n" | tr ' ' "$open"
  printf '%*s' "$n" | tr ' ' "$close"
}
# Bytes that are no text format at all, the same every time.
garbage() { for i in $(seq 0 255); do printf "\\x$(printf %02x $(((i * 37 + 11) % 256)))"; done; }
# A PNG signature and header chunk claiming W x H pixels, then some zeros.
png_head() {
  local w=$1 h=$2
  printf '\x89PNG\r\n\x1a\n\x00\x00\x00\x0dIHDR'
  printf "\\x$(printf %02x $((w >> 24 & 255)))\\x$(printf %02x $((w >> 16 & 255)))\\x$(printf %02x $((w >> 8 & 255)))\\x$(printf %02x $((w & 255)))"
  printf "\\x$(printf %02x $((h >> 24 & 255)))\\x$(printf %02x $((h >> 16 & 255)))\\x$(printf %02x $((h >> 8 & 255)))\\x$(printf %02x $((h & 255)))"
  printf '\x08\x06\x00\x00\x00\x00\x00\x00\x00'
  head -c 64 /dev/zero
}

# The packaged root: links to the real one, with the named top folders
# copied so a case can change files in them.
make_root() {
  for e in "$src"/*; do ln -s "$e" "$root/$(basename "$e")"; done
  for d in "$@"; do
    rm "$root/$d"
    cp -r "$src/$d" "$root/$d"
  done
}
# Keeps a copy of the player's files as they are before the run.
remember() { for f in "$@"; do cp "$user/$f" "$saved/$f"; done; }

# The game itself over the user folder, for some seconds of headless frames
# (the resume check runs 1.5 s in).
play_game() {
  [ -e "$root/data" ] || make_root
  set +e
  FERNWHISK_ROOT=$root FERNWHISK_USER_DIR=$user "$bin" --headless --frames=150 >"$log" 2>&1
  code=$?
  set -e
}
# A whole run with its HUD, level-up chooser and results, drawn headless: it
# reads the catalogue, translations, manifest and images.
play_run() {
  [ -e "$root/data" ] || make_root
  set +e
  FERNWHISK_ROOT=$root FERNWHISK_USER_DIR=$user "$bin" --headless --tool=run_shots -- out="$work/shots" seconds=6 \
    >"$log" 2>&1
  code=$?
  set -e
}

expect_ok() {
  [ "$code" -eq 0 ] || fail "exit $code"
  if grep -q -E 'runtime error:|Sanitizer|SUMMARY: ' "$log"; then fail "sanitizer report"; fi
}
expect_warning() { grep -q -E "$1" "$log" || fail "no warning matching: $1"; }
expect_same() {
  for f in "$@"; do cmp -s "$saved/$f" "$user/$f" || fail "$f changed"; done
}
# The copy kept aside holds the file's old bytes exactly.
expect_kept() { cmp -s "$saved/$1" "$user/$2" || fail "$1 was not kept aside as $2"; }
expect_gone() { [ ! -e "$user/$1" ] || fail "$1 is still there"; }
# The file still holds this text (the game may have added to it: the home
# screen rolls the day's quests into the profile).
expect_holds() { grep -q -F "$2" "$user/$1" || fail "$1 lost $2"; }

case "$case_name" in
  # --- The profile ----------------------------------------------------------
  profile_deep)
    deep 100000 > "$user/profile.json"; remember profile.json
    play_game; expect_ok
    expect_warning 'profile.json.*(deeper|nested).*kept aside as profile.json.bad'
    expect_kept profile.json profile.json.bad ;;
  profile_truncated)
    printf '{"version": 3, "gold": 1234, "heroes": {"fox": tr' > "$user/profile.json"; remember profile.json
    play_game; expect_ok
    expect_warning 'kept aside as profile.json.bad'
    expect_kept profile.json profile.json.bad ;;
  profile_garbage)
    garbage > "$user/profile.json"; remember profile.json
    play_game; expect_ok
    expect_warning 'kept aside as profile.json.bad'
    expect_kept profile.json profile.json.bad ;;
  profile_second_broken)
    # An earlier broken profile's copy is never written over.
    printf 'first broken' > "$user/profile.json.bad"; remember profile.json.bad
    printf '{"gold": ' > "$user/profile.json"; remember profile.json
    play_game; expect_ok
    expect_warning 'kept aside as profile.json.bad.2'
    expect_same profile.json.bad
    expect_kept profile.json profile.json.bad.2 ;;
  profile_newer)
    printf '{"version": 9, "gold": 70, "heroes": {"hedgehog": true}, "wardrobe": {"hats": [1, 2]}}' \
      > "$user/profile.json"; remember profile.json
    play_game; expect_ok
    expect_warning 'version 9, newer than this game.s version 3.*kept aside as profile.json.v9'
    expect_kept profile.json profile.json.v9 ;;
  profile_wrong_types)
    printf '{"version": 3, "gold": "lots", "heroes": [1, 2], "stats": 5, "hero_xp": {"hedgehog": "x"}}' \
      > "$user/profile.json"
    play_game; expect_ok
    expect_warning 'profile key (heroes|stats) holds the wrong kind of value' ;;
  profile_huge_numbers)
    printf '{"version": 3, "gold": 1e308, "gems": -1e308, "hero_xp": {"hedgehog": 1e300}, "stats": {"runs": 1e999}}' \
      > "$user/profile.json"
    play_game; expect_ok ;;
  profile_bom)
    printf '\xef\xbb\xbf{"version": 3, "gold": 55, "heroes": {"hedgehog": true}}' > "$user/profile.json"
    remember profile.json
    play_game; expect_ok
    if grep -q 'kept aside' "$log"; then fail "a profile with a byte-order mark was taken for broken"; fi
    expect_gone profile.json.bad
    expect_holds profile.json '"gold":55'
    expect_holds profile.json '"heroes":{"hedgehog":true}' ;;
  profile_unknown_hero)
    printf '{"version": 3, "heroes": {"hedgehog": true, "ghost": true}, "selected_hero": "ghost"}' \
      > "$user/profile.json"; remember profile.json
    play_game; expect_ok
    expect_warning '"ghost", which the catalogue lacks'
    # The choice stays the player's: only the catalogue's answer differs.
    expect_gone profile.json.bad
    expect_holds profile.json '"selected_hero":"ghost"'
    expect_holds profile.json '"ghost":true' ;;

  # --- The settings ---------------------------------------------------------
  settings_bom)
    printf '\xef\xbb\xbf[settings]\nmusic=0.3\nlanguage="en"\n' > "$user/settings.cfg"; remember settings.cfg
    play_game; expect_ok
    if grep -q -i 'settings.*skipped' "$log"; then fail "the byte-order mark hid the section"; fi
    expect_same settings.cfg ;;
  settings_volumes)
    printf '[settings]\nmusic=1e308\nsfx=4.0\nui=-3\nmaster=1e999\n' > "$user/settings.cfg"
    play_game; expect_ok
    expect_warning 'stored music 1e\+308 is outside 0 to 1; using 1'
    expect_warning 'stored sfx 4 is outside 0 to 1; using 1'
    expect_warning 'stored ui -3 is outside 0 to 1; using 0'
    expect_warning 'settings.cfg line 5 skipped' ;;
  settings_deep)
    { printf '[settings]\nlanguage='; deep 100000; printf '\n'; } > "$user/settings.cfg"
    play_game; expect_ok
    expect_warning 'settings.cfg line 2 skipped' ;;
  settings_garbage)
    garbage > "$user/settings.cfg"
    play_game; expect_ok ;;
  settings_language)
    printf '[settings]\nlanguage="../../../etc/passwd"\n' > "$user/settings.cfg"
    play_game; expect_ok
    expect_warning "stored language '../../../etc/passwd' is not a locale name" ;;

  # --- The run snapshot -----------------------------------------------------
  snapshot_deep)
    deep 100000 '{' > "$user/run_snapshot.json"
    play_game; expect_ok
    expect_warning 'run_snapshot.json is unreadable or names no hero'
    expect_gone run_snapshot.json ;;
  snapshot_garbage)
    garbage > "$user/run_snapshot.json"
    play_game; expect_ok
    expect_warning 'run_snapshot.json is unreadable or names no hero'
    expect_gone run_snapshot.json ;;
  snapshot_out_of_range)
    printf '{"hero": "hedgehog", "mode": "solo", "gold": -5, "level": 1e300, "xp_next": 0, "seed": 1e300}' \
      > "$user/run_snapshot.json"
    play_game; expect_ok
    expect_warning 'run_snapshot.json cannot be resumed'
    expect_gone run_snapshot.json ;;
  snapshot_wrong_types)
    printf '{"hero": "hedgehog", "stage": "two", "enemies": {"a": 1}, "pos": "here", "weapons": [1]}' \
      > "$user/run_snapshot.json"; remember run_snapshot.json
    play_game; expect_ok
    expect_same run_snapshot.json ;;
  snapshot_unknown_hero)
    printf '{"hero": "ghost", "mode": "solo", "stage": 2}' > "$user/run_snapshot.json"; remember run_snapshot.json
    play_game; expect_ok
    expect_warning '"ghost", which the catalogue lacks'
    expect_same run_snapshot.json ;;

  # --- Packaged content, read by a whole headless run -----------------------
  catalogue_deep)
    make_root data
    deep 100000 > "$root/data/enemies/zz_deep.json"
    play_run; expect_ok
    expect_warning 'Data: bad entry in enemies/zz_deep.json' ;;
  catalogue_garbage)
    make_root data
    garbage > "$root/data/weapons/zz_garbage.json"
    printf '[{"id": "zz_cut", "dmg": 1' > "$root/data/weapons/zz_truncated.json"
    play_run; expect_ok
    expect_warning 'Data: bad entry in weapons/zz_garbage.json'
    expect_warning 'Data: bad entry in weapons/zz_truncated.json' ;;
  catalogue_duplicate)
    make_root data
    printf '{"id": "hedgehog", "name_key": "HERO_HEDGEHOG"}' > "$root/data/heroes/zz_again.json"
    play_run; expect_ok
    expect_warning 'heroes id "hedgehog" is defined in heroes/.* and again in heroes/zz_again.json; the later one, in zz_again.json, wins' ;;
  catalogue_wrong_types)
    make_root data
    printf '[{"id": "zz_odd", "hp": "lots", "speed": [1], "weight": 1e308, "radius": -1e308, "xp": 1e999}]' \
      > "$root/data/enemies/zz_odd.json"
    play_run; expect_ok ;;
  translations_deep)
    make_root data
    deep 100000 > "$root/data/i18n/en.json"
    play_run; expect_ok
    expect_warning 'Translations: .*en.json' ;;
  translations_formats)
    # printf conversions in the English table are plain text to the game.
    make_root data
    sed -E 's/("UI_LV": *")[^"]*"/\1Lv %s%s%s%n%s"/; s/("MODE_HEAT": *")[^"]*"/\1%s%s%n %x"/' \
      "$src/data/i18n/en.json" > "$root/data/i18n/en.json"
    grep -q '%n' "$root/data/i18n/en.json" || fail "the case did not change the table"
    play_run; expect_ok
    grep -q '^SHOT levelup' "$log" || fail "the run never reached a level-up" ;;
  manifest_deep)
    make_root assets
    deep 100000 '{' > "$root/assets/MANIFEST.json"
    play_run; expect_ok
    expect_warning 'MANIFEST.json does not parse' ;;
  manifest_garbage)
    make_root assets
    garbage > "$root/assets/MANIFEST.json"
    play_run; expect_ok
    expect_warning 'MANIFEST.json does not parse' ;;
  image_huge)
    # Every packaged image claims 65535 x 65535 pixels (about 17 GB decoded).
    make_root assets
    find "$root/assets" -name '*.png' | while read -r f; do png_head 65535 65535 > "$f"; done
    play_run; expect_ok
    expect_warning 'claims 65535 x 65535 pixels' ;;
  image_garbage)
    make_root assets
    # Made once and copied: hundreds of pictures, each a fork per byte, took most of a minute.
    garbage > "$work/garbage.bin"
    find "$root/assets" -name '*.png' | while read -r f; do cp "$work/garbage.bin" "$f"; done
    play_run; expect_ok
    expect_warning 'not a PNG image' ;;
  *)
    echo "no case named $case_name"; exit 2 ;;
esac
echo "$case_name: ok"
