#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
# Each step prints its wall time (CI reads them).
timed() {
  local what=$1 t=$SECONDS
  shift
  "$@"
  echo "test: $what took $((SECONDS - t)) s"
}
./scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
timed "build" cmake --build build -j"$(nproc)"
timed "tests" ctest --test-dir build --output-on-failure -j"$(nproc)"
# The browser build: the same traces in wasm, the game in a real browser.
timed "browser build and checks" ./scripts/test-web.sh
