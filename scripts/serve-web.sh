#!/usr/bin/env bash
# Serves the browser build (scripts/web.sh) on this machine only, for a try:
#   scripts/serve-web.sh [PORT]      then open http://127.0.0.1:PORT/
# A phone on the same network needs HTTPS (or a USB port forward, see
# docs/web.md): browsers keep service workers and storage to secure pages.
set -euo pipefail
cd "$(dirname "$0")/.."
port=${1:-8080}
case "$port" in ''|*[!0-9]*) echo "serve-web: the port must be a number" >&2; exit 2 ;; esac
[ -f build-web/site/index.html ] || { echo "serve-web: build-web/site is missing; run scripts/web.sh first" >&2; exit 1; }
echo "Pinfall at http://127.0.0.1:$port/ (Ctrl-C stops)"
exec python3 -m http.server "$port" --bind 127.0.0.1 --directory build-web/site
