#!/usr/bin/env bash
# Keeps the folders of src/ stacked in the order of src/layers.txt: a folder
# includes only the folders on lines above its own, and SDL stays inside the
# engine's backend (src/engine/sdl) so that the game runs headless.
#
#   scripts/check_layers.sh [ROOT]     ROOT defaults to this checkout
#
# Prints one "path:line: problem" line per bad include and exits 1 if there was
# any; exits 2 when ROOT has no src/layers.txt. Plain bash and awk on purpose:
# it has to run on a bare machine before anything is built.
set -euo pipefail

root=${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}
cd "$root" 2>/dev/null || { echo "check_layers: no folder $root" >&2; exit 2; }
[ -f src/layers.txt ] || { echo "check_layers: $root has no src/layers.txt" >&2; exit 2; }

trees=()
for d in src tests tools bench; do [ -d "$d" ] && trees+=("$d"); done

# One awk process reads the layers, then a listing of the src/ folders ("D")
# and of the sources ("F"), and opens each source itself: a process per file
# or per include would be far too slow on the whole tree.
{
  find src -mindepth 1 -maxdepth 1 -type d | LC_ALL=C sort | sed 's/^/D /'
  find "${trees[@]}" -type f \( -name '*.cpp' -o -name '*.hpp' \) | LC_ALL=C sort | sed 's/^/F /'
} | awk '
function complain(path, line, msg) {
    print path ":" line ": " msg
    errors++
}

# "a/./b/../c" -> "a/c"; a path that climbs out of its root keeps its ".."
# so that it matches no folder.
function normalize(p,    n, part, out, k, i) {
    n = split(p, part, "/")
    k = 0
    for (i = 1; i <= n; i++) {
        if (part[i] == "" || part[i] == ".") continue
        if (part[i] == ".." && k > 0 && out[k] != "..") { k--; continue }
        out[++k] = part[i]
    }
    p = ""
    for (i = 1; i <= k; i++) p = p (i > 1 ? "/" : "") out[i]
    return p
}

function readable(f,    junk, r) {
    r = (getline junk < f)
    if (r >= 0) close(f)
    return r >= 0
}

# Layers: one line each, lowest first; names on one line are peers.
BEGIN {
    while ((getline text < "src/layers.txt") > 0) {
        line_no++
        sub(/\r$/, "", text)
        sub(/#.*/, "", text)
        n = split(text, word)
        if (n == 0) continue
        rank++
        last_layer_line = line_no
        for (i = 1; i <= n; i++) {
            if (word[i] ~ /\//) complain("src/layers.txt", line_no, word[i] " is not a folder directly under src/")
            else if (word[i] in layer) complain("src/layers.txt", line_no, word[i] " is named twice")
            else layer[word[i]] = rank
        }
    }
    close("src/layers.txt")
    if (rank == 0) complain("src/layers.txt", 1, "names no folder")
}

$1 == "D" {
    name = substr($0, 7)    # after "D src/"
    if (!(name in layer))
        complain("src/layers.txt", last_layer_line, "src/" name " is not named here: put it on the line of its layer")
    next
}

$1 == "F" {
    path = substr($0, 3)
    files++
    nparts = split(path, part, "/")
    top = part[1]
    dir = path
    sub(/\/[^\/]*$/, "", dir)
    # The include root the compiler would search from: src/ or tests/.
    base = dir
    sub(/^[^\/]*\/?/, "", base)

    # folder: the layer whose rule applies; "" for the code above all layers.
    folder = ""
    if (top == "src" && path != "src/main.cpp") {
        if (nparts == 2) complain(path, 1, "lies directly in src/, outside every folder of src/layers.txt")
        else if (part[2] in layer) folder = part[2]
    } else if (top == "tests" && nparts > 2 && part[2] != "support" && part[2] != "tools" && part[2] != "integration") {
        if (part[2] in layer) folder = part[2]
        else if (!(part[2] in unknown_tests)) {
            unknown_tests[part[2]] = 1
            complain(path, 1, "tests/" part[2] " mirrors no folder of src/layers.txt, so it has no layer")
        }
    }
    may_use_sdl = (path ~ /^(src|tests)\/engine\/sdl\//)
    may_use_backend = (top != "src" || path == "src/main.cpp" || path ~ /^src\/engine\/sdl\//)

    ln = 0
    while ((got = (getline text < path)) > 0) {
        ln++
        if (text !~ /^[ \t]*#[ \t]*include/) continue
        sub(/\r$/, "", text)
        sub(/^[ \t]*#[ \t]*include[ \t]*/, "", text)
        open_char = substr(text, 1, 1)
        if (open_char == "\"") close_char = "\""
        else if (open_char == "<") close_char = ">"
        else continue    # an include through a macro
        end_at = index(substr(text, 2), close_char)
        if (end_at == 0) continue
        target = substr(text, 2, end_at - 1)

        if (target ~ /^SDL/ && !may_use_sdl)
            complain(path, ln, "includes " open_char target close_char ": only src/engine/sdl and tests/engine/sdl may use SDL")
        if (open_char != "\"") continue

        # A quoted include is looked up next to the file first, so a relative
        # path cannot slip past the rules below.
        if (readable(dir "/" target)) target = normalize(base "/" target)
        else if (target !~ /\//) continue    # a generated or system header, in no folder
        else target = normalize(target)

        if (target ~ /^engine\/sdl\// && !may_use_backend) {
            complain(path, ln, "includes " target ", the SDL backend: only src/engine/sdl, src/main.cpp, tools/, bench/ and tests/ may")
            continue
        }
        if (folder == "") continue
        g = target
        sub(/\/.*/, "", g)
        if (g == folder) continue
        if (top == "tests" && g == "support") continue
        if (!(g in layer))
            complain(path, ln, folder " includes " target ", which is in no folder of src/layers.txt")
        else if (layer[g] == layer[folder])
            complain(path, ln, folder " includes " target ", a peer on its own line (see src/layers.txt)")
        else if (layer[g] > layer[folder])
            complain(path, ln, folder " includes " target ", a layer above it (see src/layers.txt)")
    }
    if (got < 0) complain(path, 0, "cannot be read")
    close(path)
    next
}

END {
    if (errors) {
        print "layers: " errors " error" (errors == 1 ? "" : "s") " in " files " files (see src/layers.txt)"
        exit 1
    }
    print "layers: ok (" files " files)"
}
'
