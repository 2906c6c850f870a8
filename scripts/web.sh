#!/usr/bin/env bash
# Builds the game for the browser into build-web/: installs emscripten and
# builds SDL2 and Box2D for wasm first if needed (scripts/web-deps.sh, cached
# outside the repository). Then serve it with scripts/serve-web.sh.
#   scripts/web.sh           the app (build-web/site/) and the node simulator
#   scripts/web.sh --sim     only the simulator (build-web/pinfall-sim.js)
set -euo pipefail
cd "$(dirname "$0")/.."
target=all
[ "${1:-}" = "--sim" ] && target=pinfall-sim
./scripts/install-deps.sh   # the header-only libraries come from Debian's packages
./scripts/web-deps.sh
CACHE="${PINFALL_WEB_CACHE:-$HOME/.cache/pinfall-web}"
export NODE_PATH=/usr/share/nodejs EM_CACHE="$CACHE/em-cache"
emcmake cmake -S . -B build-web -DCMAKE_BUILD_TYPE=Release -DPINFALL_WEB_PREFIX="$CACHE/prefix" >/dev/null
cmake --build build-web -j"$(nproc)" --target "$target"
