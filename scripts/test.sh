#!/usr/bin/env bash
# Installs what the build needs, builds everything with warnings as errors and
# runs every test; then again under AddressSanitizer and UBSan.
# FERNWHISK_NO_SANITIZE=1 skips the sanitizer pass.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# Half the cores (FERNWHISK_JOBS overrides), and ninja starts no new compile
# while the load is above the core count: a loaded machine stays usable while
# this runs.
cores=$(nproc)
jobs=${FERNWHISK_JOBS:-$(( cores > 1 ? cores / 2 : 1 ))}
# A machine given over to the build (FERNWHISK_JOBS set, as in CI) needs no
# load limit: the load average lags and would leave cores idle.
load_limit=(-l "$cores")
[ -n "${FERNWHISK_JOBS:-}" ] && load_limit=()

# Cheap checks first: the include order between folders and the formatting.
bash scripts/check_layers.sh
# The tracked sources in a clone; every source under the checked folders in an
# unpacked copy without git.
if command -v git >/dev/null && git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git ls-files -z '*.cpp' '*.hpp'
else
  find src tests tools bench $( [ -d server ] && echo server ) -name '*.cpp' -print0 -o -name '*.hpp' -print0
fi | xargs -0 -r -P "$jobs" -n 40 clang-format --dry-run -Werror

# Line tables are all the debug information a failing test's stack trace
# needs; full debug information would triple the size of the two builds.
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" -DFERNWHISK_WERROR=ON >/dev/null
ninja -C build-test -j "$jobs" "${load_limit[@]}"
ctest --test-dir build-test --output-on-failure --timeout 900 -j "$jobs"

if [ -z "${FERNWHISK_NO_SANITIZE:-}" ]; then
  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 \
    -DFERNWHISK_SANITIZE=ON -DFERNWHISK_BENCH=OFF >/dev/null
  ninja -C build-asan -j "$jobs" "${load_limit[@]}"
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir build-asan --output-on-failure --timeout 900 -j "$jobs"
fi
