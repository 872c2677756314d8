#!/usr/bin/env bash
# Installs what the game needs, builds it and starts it. Arguments go to the
# game; without a display it runs headless and says so.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# Half the cores, and no new compile while the machine is busier than its
# core count: the build leaves a loaded machine usable.
cores=$(nproc)
jobs=$(( cores > 1 ? cores / 2 : 1 ))
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DFERNWHISK_TESTS=OFF -DFERNWHISK_BENCH=OFF >/dev/null
ninja -C build -j "$jobs" -l "$cores" fernwhisk
args=("$@")
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  if [[ " ${args[*]-} " != *" --headless "* ]]; then
    args=(--headless "${args[@]}")
  fi
  if [[ " ${args[*]-} " != *" --frames="* ]]; then
    echo "No display: the game runs headless (no window, no sound, no output) until you press Ctrl+C." >&2
    echo "For a short run that stops by itself: bash scripts/play.sh --frames=600" >&2
  fi
fi
exec ./build/fernwhisk "${args[@]}"
