#!/usr/bin/env bash
# Installs what the game server needs, builds it and starts it. Arguments go
# to the server (see `--help`); with none it serves on 0.0.0.0:8444 with an
# embedded SQLite database in its data folder.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DFERNWHISK_TESTS=OFF -DFERNWHISK_BENCH=OFF >/dev/null
ninja -C build fernwhisk-server
exec ./build/server/fernwhisk-server "$@"
