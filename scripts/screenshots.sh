#!/usr/bin/env bash
# Renders the windows of both libraries on a fresh demonstration database into
# docs/screens (or the folder given), offscreen on a 1280 x 1024 screen, for the README;
# then the inspection's touch windows on screens of 1024 x 768 and 800 x 600.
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
# The touch windows again on the small screens of the stations, each picture the whole
# screen with the window where it opened (inspection_lesions_800x600.png...).
for size in 1024x768 800x600; do
  w=${size%x*} h=${size#*x}
  cat >"$screen/screen_$size.json" <<JSON
{ "screens": [ { "name": "station", "x": 0, "y": 0, "width": $w, "height": $h, "logicalDpi": 96 } ] }
JSON
  QT_QPA_PLATFORM="offscreen:configfile=$screen/screen_$size.json" "$BUILD/tests/varen_screens" "$OUT" "$ROOT/demo" \
    inspection "_$size"
done
