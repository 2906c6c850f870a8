#!/usr/bin/env bash
# The browser build's checks, run after the native tests (they compare with
# build/pinfall): every level script replayed in wasm under node gives the
# native trace byte for byte; the game plays in Debian's Chromium.
set -euo pipefail
cd "$(dirname "$0")/.."
[ -x build/pinfall ] || { echo "test-web: build/pinfall is missing; run scripts/test.sh first" >&2; exit 1; }
# Each step prints its wall time (CI reads them).
timed() {
  local what=$1 t=$SECONDS
  shift
  "$@"
  echo "test-web: $what took $((SECONDS - t)) s"
}
timed "dependencies" ./scripts/web-deps.sh --browser
timed "build" ./scripts/web.sh
timed "checks" ctest --test-dir build-web --output-on-failure
