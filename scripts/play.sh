#!/usr/bin/env bash
# Installs what the game needs, builds it and starts it. Arguments go to the
# game; without a display it runs headless.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DFERNWHISK_TESTS=OFF -DFERNWHISK_BENCH=OFF >/dev/null
ninja -C build fernwhisk
args=("$@")
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [[ " ${args[*]-} " != *" --headless "* ]]; then
  args=(--headless "${args[@]}")
fi
exec ./build/fernwhisk "${args[@]}"
