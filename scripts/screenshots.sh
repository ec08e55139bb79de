#!/usr/bin/env bash
# Renders the windows of both libraries on a fresh demonstration database into
# docs/screens (or the folder given), offscreen on a 1280 x 1024 screen, for the README.
#   scripts/screenshots.sh [OUTDIR]
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
OUT="${1:-$ROOT/docs/screens}"
BUILD="${VAREN_BUILD:-$ROOT/build/debug}"
source "$ROOT/scripts/install-packages.sh"
install_packages build test
if [ ! -f "$BUILD/CMakeCache.txt" ]; then
  cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug >/dev/null
fi
cmake --build "$BUILD" --target varen_screens -j "$(nproc)"
screen="$(mktemp -d)"
trap 'rm -rf "$screen"' EXIT
cat >"$screen/screen.json" <<'JSON'
{ "screens": [ { "name": "reference", "x": 0, "y": 0, "width": 1280, "height": 1024, "logicalDpi": 96 } ] }
JSON
# The pictures' settings stay out of the user's own.
export XDG_CONFIG_HOME="$screen/config"
QT_QPA_PLATFORM="offscreen:configfile=$screen/screen.json" "$BUILD/tests/varen_screens" "$OUT" "$ROOT/demo"
