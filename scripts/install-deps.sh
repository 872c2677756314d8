#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Fernwhisk needs.
set -euo pipefail

PACKAGES=(
  g++ cmake ninja-build pkg-config
  nlohmann-json3-dev clang-format
  libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libsdl2-mixer-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-dejavu-core
  libboost-dev libssl-dev libsodium-dev libsqlite3-dev libpqxx-dev zlib1g-dev postgresql openssl curl
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "install-deps: run as root or install sudo" >&2; exit 1; }
  SUDO=sudo
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
