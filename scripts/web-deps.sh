#!/usr/bin/env bash
# Installs what the web build needs and builds SDL2 and Box2D for WebAssembly
# from Debian's own sources, once, into a cache folder outside the repository
# ($PINFALL_WEB_CACHE, default ~/.cache/pinfall-web). Safe to run again: a
# second run finds everything in place and does nothing.
#   scripts/web-deps.sh           emscripten, SDL2 and Box2D for wasm
#   scripts/web-deps.sh --browser also Chromium and playwright-core (tests)
set -euo pipefail
cd "$(dirname "$0")/.."
CACHE="${PINFALL_WEB_CACHE:-$HOME/.cache/pinfall-web}"
PREFIX="$CACHE/prefix"
browser=0
[ "${1:-}" = "--browser" ] && browser=1
mkdir -p "$CACHE"
# One run at a time per cache (CI starts one in the background): a second
# waits here, then finds everything in place.
exec 9> "$CACHE/.lock"
flock 9

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
apt_install() {
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  $SUDO apt-get -o DPkg::Lock::Timeout=600 update -qq || true
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get -o DPkg::Lock::Timeout=600 install -y -qq "${missing[@]}"
}

apt_install emscripten nodejs cmake make dpkg-dev gzip python3
if [ $browser -eq 1 ]; then
  apt_install chromium
  # npm comes with some Node builds; Debian's own package only where it does not.
  command -v npm >/dev/null || apt_install npm
fi

# Debian's emscripten finds its JS optimizer's modules only through NODE_PATH.
export NODE_PATH=/usr/share/nodejs
export EM_CACHE="$CACHE/em-cache"
if [ ! -d "$EM_CACHE" ]; then
  # A writable copy of the system cache: emcc adds the libraries it builds.
  cp -r "$(dirname "$(readlink -f "$(command -v emcc)")")/cache" "$EM_CACHE" 2>/dev/null || mkdir -p "$EM_CACHE"
fi

# Source packages need deb-src lines; add them next to the configured ones.
ensure_deb_src() {
  if apt-get source --print-uris "$1" >/dev/null 2>&1; then return 0; fi
  local list=/etc/apt/sources.list.d/pinfall-deb-src.sources
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    sed 's/^Types:.*/Types: deb-src/' /etc/apt/sources.list.d/debian.sources | $SUDO tee "$list" >/dev/null
  elif [ -f /etc/apt/sources.list ]; then
    grep '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' | $SUDO tee /etc/apt/sources.list.d/pinfall-deb-src.list >/dev/null
  fi
  $SUDO apt-get -o DPkg::Lock::Timeout=600 update -qq
}

# fetch PACKAGE: unpacks Debian's source of PACKAGE under $CACHE/src and
# prints the folder.
fetch() {
  local pkg=$1
  mkdir -p "$CACHE/src/$pkg"
  local dir
  dir=$(find "$CACHE/src/$pkg" -mindepth 1 -maxdepth 1 -type d | head -n1)
  if [ -z "$dir" ]; then
    ensure_deb_src "$pkg"
    (cd "$CACHE/src/$pkg" && apt-get source -qq "$pkg" >/dev/null 2>&1 || apt-get source "$pkg" >&2)
    dir=$(find "$CACHE/src/$pkg" -mindepth 1 -maxdepth 1 -type d | head -n1)
  fi
  echo "$dir"
}

jobs=$(nproc)
if [ ! -f "$PREFIX/.box2d-done" ]; then
  src=$(fetch box2d)
  rm -rf "$CACHE/build/box2d"
  emcmake cmake -S "$src" -B "$CACHE/build/box2d" -DCMAKE_BUILD_TYPE=Release \
    -DBOX2D_BUILD_UNIT_TESTS=OFF -DBOX2D_BUILD_TESTBED=OFF -DBOX2D_BUILD_DOCS=OFF \
    -DBUILD_SHARED_LIBS=OFF -DCMAKE_INSTALL_PREFIX="$PREFIX" >/dev/null
  cmake --build "$CACHE/build/box2d" -j"$jobs" >/dev/null
  cmake --install "$CACHE/build/box2d" >/dev/null
  touch "$PREFIX/.box2d-done"
fi
if [ ! -f "$PREFIX/.sdl2-done" ]; then
  src=$(fetch libsdl2)
  rm -rf "$CACHE/build/sdl2"
  emcmake cmake -S "$src" -B "$CACHE/build/sdl2" -DCMAKE_BUILD_TYPE=Release \
    -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_THREADS=OFF \
    -DCMAKE_INSTALL_PREFIX="$PREFIX" >/dev/null
  cmake --build "$CACHE/build/sdl2" -j"$jobs" >/dev/null
  cmake --install "$CACHE/build/sdl2" >/dev/null
  touch "$PREFIX/.sdl2-done"
fi
rm -rf "$CACHE/build"

if [ $browser -eq 1 ] && [ ! -d "$CACHE/node/node_modules/playwright-core" ]; then
  mkdir -p "$CACHE/node"
  # playwright-core never downloads a browser; the tests use Debian's Chromium.
  (cd "$CACHE/node" && npm install --no-audit --no-fund --silent playwright-core >/dev/null)
fi
