#!/usr/bin/env bash
# `cmake --install` into a scratch prefix: the desktop entry in
# share/applications hands "fernwhisk://" links to the installed game, and
# the command on the path starts that game with its own data.
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
entry=$prefix/share/applications/fernwhisk.desktop
[ -f "$entry" ] || { echo "no desktop entry at $entry"; exit 1; }
grep -qx 'MimeType=x-scheme-handler/fernwhisk;' "$entry" || { echo "no scheme MimeType line"; exit 1; }
grep -qx "Exec=$prefix/bin/fernwhisk %u" "$entry" || { echo "Exec does not name the installed game with %u"; exit 1; }
grep -qx 'Type=Application' "$entry" || { echo "not an application entry"; exit 1; }
[ -x "$prefix/bin/fernwhisk" ] || { echo "bin/fernwhisk does not lead to a program"; exit 1; }
game=$(readlink -f "$prefix/bin/fernwhisk")
[ -d "$(dirname "$game")/data" ] || { echo "no data/ beside the installed game"; exit 1; }
# Started from elsewhere, with no root given, the installed game reads its
# own data (a missing data/ folder would warn about the packaged files).
user=$prefix/user
mkdir -p "$user"
out=$(cd / && env -u FERNWHISK_ROOT FERNWHISK_USER_DIR="$user" "$prefix/bin/fernwhisk" --headless --frames=5 2>&1)
if grep -qi 'missing\|cannot read\|not found' <<<"$out"; then
  echo "the installed game did not find its data:"; echo "$out" | head -20; exit 1
fi
echo "installed with desktop entry"
