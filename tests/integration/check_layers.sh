#!/usr/bin/env bash
# The layer checker on a tiny tree: the clean tree passes, and each planted
# include that breaks the order fails with the file and line that did it.
#   tests/integration/check_layers.sh path/to/scripts/check_layers.sh
set -uo pipefail
checker=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0

put() { # put <tree> <file> <content>
  mkdir -p "$(dirname "$1/$2")"
  printf '%s\n' "$3" > "$1/$2"
}

clean=$scratch/clean
put "$clean" src/layers.txt $'# lowest first\nengine\ncontracts\ncore online   # peers\nui'
put "$clean" src/engine/log.hpp '#pragma once'
put "$clean" src/engine/sdl/display.hpp $'#pragma once\n#include <SDL.h>\n#include <SDL2/SDL_image.h>\n#include "engine/log.hpp"'
put "$clean" src/engine/render/canvas.hpp $'#pragma once\n#include "../log.hpp"'
put "$clean" src/contracts/data.hpp $'#pragma once\n#include "engine/log.hpp"'
put "$clean" src/core/game.hpp $'#pragma once\n#include "contracts/data.hpp"\n#include "game_detail.hpp"\n// #include "ui/menu.hpp" was the old way round'
put "$clean" src/core/game_detail.hpp '#pragma once'
put "$clean" src/online/net.cpp $'#include <string>\n#include "engine/log.hpp"'
put "$clean" src/ui/menu.hpp $'#pragma once\n#include "core/game.hpp"\n#include "online/net.hpp"'
put "$clean" src/main.cpp $'#include "engine/sdl/display.hpp"\n#include "ui/menu.hpp"\n#include "tools/tool.hpp"'
put "$clean" tests/support/test_folder.hpp $'#pragma once\n#include "ui/menu.hpp"'
put "$clean" tests/core/game_test.cpp $'#include "core/game.hpp"\n#include "support/test_folder.hpp"\n#include "core_fixture.hpp"'
put "$clean" tests/core/core_fixture.hpp '#pragma once'
put "$clean" tests/engine/sdl/display_test.cpp $'#include <SDL.h>\n#include "engine/sdl/display.hpp"'
put "$clean" tests/ui/menu_test.cpp $'#include "engine/sdl/display.hpp"\n#include "ui/menu.hpp"'
put "$clean" tools/tool.hpp $'#pragma once\n#include "engine/sdl/display.hpp"\n#include "ui/menu.hpp"'
put "$clean" bench/menu_bench.cpp '#include "ui/menu.hpp"'
put "$clean" assets/readme.txt '#include "ui/menu.hpp" is not C++ and is not read'

out=$(bash "$checker" "$clean" 2>&1)
rc=$?
if [ "$rc" -ne 0 ] || ! grep -qx 'layers: ok (16 files)' <<<"$out"; then
  echo "FAIL clean tree: exit $rc, want 0 and 'layers: ok (16 files)':"
  echo "$out"
  failures=$((failures + 1))
fi

# expect_fail <file> <content> <pattern>: the clean tree plus one file must
# fail with exit 1 and print a line matching the extended regex <pattern>.
case_no=0
expect_fail() {
  case_no=$((case_no + 1))
  local tree=$scratch/case$case_no
  cp -r "$clean" "$tree"
  put "$tree" "$1" "$2"
  local out rc
  out=$(bash "$checker" "$tree" 2>&1)
  rc=$?
  if [ "$rc" -ne 1 ] || ! grep -Eq -- "$3" <<<"$out"; then
    echo "FAIL $1 with '$2': exit $rc, want 1 and a line matching '$3':"
    echo "$out"
    failures=$((failures + 1))
  fi
}

expect_fail src/core/up.cpp $'#include <vector>\n#include "ui/menu.hpp"' \
  '^src/core/up\.cpp:2: core includes ui/menu\.hpp, a layer above it'
expect_fail src/core/peer.cpp '#include "online/net.hpp"' \
  '^src/core/peer\.cpp:1: core includes online/net\.hpp, a peer'
expect_fail src/contracts/spaced.hpp $'#pragma once\n  #  include   "core/game.hpp"' \
  '^src/contracts/spaced\.hpp:2: contracts includes core/game\.hpp, a layer above'
expect_fail src/core/climb.cpp '#include "../ui/menu.hpp"' \
  '^src/core/climb\.cpp:1: core includes ui/menu\.hpp, a layer above'
expect_fail src/core/uses_tool.cpp '#include "tools/tool.hpp"' \
  '^src/core/uses_tool\.cpp:1: core includes tools/tool\.hpp, which is in no folder'
expect_fail src/core/test_only.cpp '#include "support/test_folder.hpp"' \
  '^src/core/test_only\.cpp:1: core includes support/test_folder\.hpp, which is in no folder'
expect_fail src/ui/draw.cpp '#include <SDL.h>' \
  '^src/ui/draw\.cpp:1: includes <SDL\.h>: only src/engine/sdl'
expect_fail src/engine/render/blit.cpp '#include <SDL2/SDL_render.h>' \
  '^src/engine/render/blit\.cpp:1: includes <SDL2/SDL_render\.h>'
expect_fail tests/ui/draw_test.cpp '#include "SDL_ttf.h"' \
  '^tests/ui/draw_test\.cpp:1: includes "SDL_ttf\.h"'
expect_fail tools/shot.cpp '#include <SDL_image.h>' \
  '^tools/shot\.cpp:1: includes <SDL_image\.h>'
expect_fail src/ui/window.cpp '#include "engine/sdl/display.hpp"' \
  '^src/ui/window\.cpp:1: includes engine/sdl/display\.hpp, the SDL backend'
expect_fail src/engine/render/window.cpp '#include "../sdl/display.hpp"' \
  '^src/engine/render/window\.cpp:1: includes engine/sdl/display\.hpp, the SDL backend'
expect_fail src/extra/thing.hpp '#pragma once' \
  '^src/layers\.txt:[0-9]+: src/extra is not named'
expect_fail tests/core/menu_test.cpp $'#include "support/test_folder.hpp"\n#include "ui/menu.hpp"' \
  '^tests/core/menu_test\.cpp:2: core includes ui/menu\.hpp, a layer above'
expect_fail tests/core/peer_test.cpp '#include "online/net.hpp"' \
  '^tests/core/peer_test\.cpp:1: core includes online/net\.hpp, a peer'
expect_fail src/layers.txt $'engine\ncontracts\ncore\nonline\nui\ncore' \
  '^src/layers\.txt:6: core is named twice'

if [ "$failures" -ne 0 ]; then
  echo "check_layers: $failures case(s) failed"
  exit 1
fi
echo "check_layers: the clean tree passes and all $case_no planted faults are caught"
