#!/usr/bin/env bash
# A window's journey on a real X display: starts Xvfb on a display number of its own,
# runs the journey (the tests of PROGRAM that FILTER selects, for instance the definition
# editor's Editeur/ParcoursX11.* or the inspection's HalvaneX11.*) on Qt's xcb platform,
# where xdotool drives it through the X server, then stops the display.
# Exit 77 (skipped) when Xvfb, xdotool or xdpyinfo is missing.
#   x11_journey.sh PROGRAM FILTER
set -u
prog="$1"
filter="$2"
for tool in Xvfb xdotool xdpyinfo; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed"; exit 77; }
done
dir=$(mktemp -d)
xvfb=
stop() {
  if [ -n "$xvfb" ]; then
    kill "$xvfb" 2>/dev/null
    wait "$xvfb" 2>/dev/null
  fi
  rm -rf "$dir"
}
trap stop EXIT
# -displayfd: Xvfb picks a free display and writes its number once it accepts clients.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$dir/display" 2>"$dir/xvfb.log" &
xvfb=$!
for _ in $(seq 100); do
  [ -s "$dir/display" ] && break
  sleep 0.1
done
n=$(head -n 1 "$dir/display" 2>/dev/null)
if [ -z "$n" ]; then
  echo "Xvfb did not start:"
  cat "$dir/xvfb.log"
  exit 1
fi
export DISPLAY=":$n" QT_QPA_PLATFORM=xcb VAREN_TEST_X11=1
# Ready once it serves a client; nothing else connects meanwhile.
for _ in $(seq 50); do
  xdpyinfo >/dev/null 2>&1 && break
  sleep 0.1
done
# The server may refuse a connection made at the same moment as another client's, and
# Qt then aborts at start: that start is tried again.
for essai in 1 2 3; do
  "$prog" --gtest_filter="$filter" 2>"$dir/stderr"
  rc=$?
  if [ "$rc" -eq 134 ] && grep -q "could not connect to display" "$dir/stderr"; then
    echo "start $essai: the display refused the connection"
    continue
  fi
  grep -v -e "propagateSizeHints" -e "XDG_RUNTIME_DIR" "$dir/stderr" >&2
  exit "$rc"
done
cat "$dir/stderr" >&2
exit 1
