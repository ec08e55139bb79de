#!/usr/bin/env bash
# The two commands a fresh Debian machine needs:
#   ./varen.sh demo   installs, builds (Release), makes the demo database and runs the main job
#   ./varen.sh test   installs, builds (Debug, sanitizers) and runs every test, once more
#                     against a Firebird server started for the run
set -euo pipefail
cd "$(dirname "$0")"
ROOT=$PWD
source scripts/install-packages.sh

usage() {
  echo "usage: ./varen.sh demo | test" >&2
  exit 2
}

demo() {
  install_packages build
  cmake -S "$ROOT" -B "$ROOT/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DVAREN_BUILD_TESTS=OFF -DVAREN_BUILD_BENCH=OFF >/dev/null
  cmake --build "$ROOT/build/release" -j "$(nproc)"
  local varen="$ROOT/build/release/app/varen"
  local db="$ROOT/demo/varen-demo.fdb"
  mkdir -p "$ROOT/demo"
  if [ ! -f "$db" ]; then
    "$varen" demo-db "$db" --register
  else
    "$varen" register "$db"
  fi
  "$varen" demo
}

test_all() {
  install_packages build test
  cmake -S "$ROOT" -B "$ROOT/build/debug" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVAREN_SANITIZE=ON >/dev/null
  cmake --build "$ROOT/build/debug" -j "$(nproc)"
  local rc=0
  # The script compiler and evaluator under libFuzzer, for a short bounded time.
  echo "Fuzzing the script engine for ${VAREN_FUZZ_SECONDS:-30} s"
  if ! VAREN_FUZZ_BUILD="$ROOT/build/fuzz" bash tests/fuzz/run_script_fuzzer.sh "${VAREN_FUZZ_SECONDS:-30}" \
       >"$ROOT/build/fuzz.log" 2>&1; then
    echo "The script fuzzer failed:"
    tail -50 "$ROOT/build/fuzz.log"
    rc=1
  fi
  grep -E "^Done [0-9]+ runs" "$ROOT/build/fuzz.log" || true
  source scripts/firebird-server.sh
  firebird_server_start
  trap firebird_server_stop EXIT
  export VAREN_TEST_SERVER="localhost/$FB_PORT" VAREN_TEST_SERVER_PASSWORD="$FB_PASS"
  # Tests write their settings into a folder of their own, never the user's.
  export XDG_CONFIG_HOME="$ROOT/build/debug/test-home/config"
  mkdir -p "$XDG_CONFIG_HOME"
  ctest --test-dir "$ROOT/build/debug" --output-on-failure -j "$(nproc)" --timeout 900 || rc=$?
  firebird_server_stop
  trap - EXIT
  return $rc
}

case "${1:-}" in
  demo) demo ;;
  test) test_all ;;
  *) usage ;;
esac
