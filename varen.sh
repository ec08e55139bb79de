#!/usr/bin/env bash
# The two commands a fresh Debian machine needs:
#   ./varen.sh demo   installs, builds (Release), makes the demo database and runs the main job
#   ./varen.sh test   installs, builds (Debug, sanitizers) and runs every test, once more
#                     against a Firebird server started for the run
# and one to hand the result on:
#   ./varen.sh package  builds (Release, for /usr) and makes the Debian package, whose path
#                       it prints
# and one to measure:
#   ./varen.sh bench [FILTER]  builds the Release benchmarks and runs them (those whose name
#                              matches the regular expression FILTER, all by default)
# and one to search for faults at length:
#   ./varen.sh fuzz [TARGET]... [--seconds S]  builds the libFuzzer targets (clang) and runs
#                              each S seconds (600 by default), all of them by default
set -euo pipefail
cd "$(dirname "$0")"
ROOT=$PWD
source scripts/install-packages.sh

usage() {
  echo "usage: ./varen.sh demo | test | package | format | bench [FILTER]" >&2
  echo "       ./varen.sh soak [--workstations N] [--stations N] [--seconds S] [--kill-every S] [--scenario NAME]..." >&2
  echo "       ./varen.sh fuzz [script|definition|ini|masque|entree|inspection]... [--seconds S]" >&2
  exit 2
}

# The C++ files of the tree (not what a build wrote).
sources() {
  find app bench config_ui export infrastructure inspection platform scripting tests \
       \( -name '*.cpp' -o -name '*.h' \) -not -path '*/build/*' -print0 | sort -z
}

# The tree's one format (.clang-format); the version is pinned, another would differ.
format_tree() {
  install_packages format
  sources | xargs -0 clang-format-14 -i
}

# True when every file is as format_tree would leave it; names the others.
format_ok() {
  local bad
  bad=$(sources | xargs -0 -n 50 clang-format-14 --dry-run 2>&1 | grep -oE '^[^:]+\.(cpp|h)' | sort -u)
  [ -z "$bad" ] && return 0
  echo "Not formatted (./varen.sh format fixes them):"
  echo "$bad"
  return 1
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
  demo_exports "$varen"
  demo_market_lines "$varen"
}

# The normalised market lines the host prints at the scale: the header (which installs the
# built-in definition "MCH_NORM_N" the first time) and the lines of the last weighings
# before today, found with an expression (only the last 30 days give a line).
demo_market_lines() {
  local varen="$1"
  echo
  echo "== varen entete"
  "$varen" entete
  local cles
  cles=$("$varen" eval -e "var q := TQuery.Create('SELECT FIRST 4 NO_BON, NO_TUERIE, NO_PESEE FROM PESEE'
    + ' WHERE DATEPESEE >= ''TODAY'' - 29 AND DATEPESEE < ''TODAY'' ORDER BY DATEPESEE DESC, NO_PESEE DESC');
    q.First; Resultat := '';
    while not q.eof do begin
      Resultat := Resultat + q.getStringByName('NO_BON') + ' ' + q.getStringByName('NO_TUERIE') + ' '
        + q.getStringByName('NO_PESEE') + ',';
      q.Next(1);
    end;")
  if [ -z "$cles" ]; then
    echo "(no weighing in the last 30 days: make a new demo database to see market lines)"
    return 0
  fi
  local cle
  IFS=',' read -ra cles <<<"$cles"
  for cle in "${cles[@]}"; do
    echo "== varen ligne $cle"
    # shellcheck disable=SC2086  # the three numbers are meant to be split
    "$varen" ligne $cle
  done
}

# Real exports of the demo database: the reference definition "DETAIL", and two scripted
# definitions kept as script files in demo/ (read again each time, so edits show at once).
demo_exports() {
  local varen="$1" out="$ROOT/demo/out"
  mkdir -p "$out"
  "$varen" definition create-detail
  local code
  for code in DEMO_EXPORT DEMO_EXPORT_LOT; do
    # A definition already there is taken out before its file is read again.
    if "$varen" definition list | grep -qxF "$code"; then
      "$varen" definition delete "$code" >/dev/null
    fi
    "$varen" definition import "$ROOT/demo/$code.sql"
  done
  # The demo's weighings lie in the days before the database was made: a year back covers them.
  # The C locale gives the dd/mm/yyyy notation the period is written in.
  local debut fin
  debut=$(date -d "-365 days" +%d/%m/%Y)
  fin="$(date +%d/%m/%Y) 23:59:59"
  for code in DETAIL DEMO_EXPORT DEMO_EXPORT_LOT; do
    echo
    echo "== varen export $code \"=;DATEDEB=$debut;DATEFIN=$fin;ENTETE=O\" demo/out/$code.csv"
    # The run's progress messages go to a log, shown only when the export fails.
    if ! LC_ALL=C.UTF-8 "$varen" export "$code" "=;DATEDEB=$debut;DATEFIN=$fin;ENTETE=O" "$out/$code.csv" \
         2>"$out/$code.log"; then
      cat "$out/$code.log" >&2
      return 1
    fi
    # Windows-1252 with CR LF, as the host program writes it; shown in the terminal's UTF-8.
    head -n 4 "$out/$code.csv" | iconv -f WINDOWS-1252 -t UTF-8 | tr -d '\r' | cut -c 1-160
  done
}

# The Debian package of the Release build, installed under /usr (the libraries in the
# multiarch library folder, where the installed varen looks for them).
package() {
  install_packages build
  local build="$ROOT/build/release"
  cmake -S "$ROOT" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DVAREN_BUILD_TESTS=OFF -DVAREN_BUILD_BENCH=OFF -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
  cmake --build "$build" -j "$(nproc)"
  rm -f "$build"/packages/*.deb
  if ! cpack --config "$build/CPackConfig.cmake" -B "$build/packages" >"$build/cpack.log" 2>&1; then
    cat "$build/cpack.log" >&2
    return 1
  fi
  ls "$build"/packages/*.deb
}

# The benchmarks of bench/ on a Release build: the same tree as demo, with the benchmarks
# on (the first run of a day builds the 100,000-weighing database they share, a minute or
# two; the million-weighing one for BM_OutsidePeakMemory takes longer).
bench() {
  install_packages build bench
  cmake -S "$ROOT" -B "$ROOT/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DVAREN_BUILD_TESTS=OFF -DVAREN_BUILD_BENCH=ON >/dev/null
  cmake --build "$ROOT/build/release" -j "$(nproc)" --target varen_bench
  local filtre=()
  [ -n "${1:-}" ] && filtre=("--benchmark_filter=$1")
  "$ROOT/build/release/bench/varen_bench" "${filtre[@]}"
}

test_all() {
  install_packages build test format
  cmake -S "$ROOT" -B "$ROOT/build/debug" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVAREN_SANITIZE=ON >/dev/null
  cmake --build "$ROOT/build/debug" -j "$(nproc)"
  local rc=0
  format_ok || rc=1
  # Every libFuzzer target for a short bounded time, sharing it (the script engine a third).
  echo "Fuzzing for ${VAREN_FUZZ_SECONDS:-30} s in all"
  if ! VAREN_FUZZ_BUILD="$ROOT/build/fuzz" bash tests/fuzz/run_fuzzers.sh --total "${VAREN_FUZZ_SECONDS:-30}" \
       >"$ROOT/build/fuzz.log" 2>&1; then
    echo "A fuzz target failed:"
    tail -50 "$ROOT/build/fuzz.log"
    rc=1
  fi
  grep -E "^(== |Done [0-9]+ runs)" "$ROOT/build/fuzz.log" || true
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
  # Many workstations on one server for a short while, then each fault a site meets; the
  # harness starts a server of its own on another port.
  SOAK_FB_PORT=$((FB_PORT + 1)) bash tests/soak/soak.sh "$ROOT/build/debug" --workstations 6 --seconds 45 \
    --scenario soak --scenario faults || rc=1
  # Workstations and inspection stations half and half, with kills and a server restart,
  # then a planted loss the checker must find.
  SOAK_FB_PORT=$((FB_PORT + 1)) SOAK_DIR="$ROOT/build/debug/soak-mixed" bash tests/soak/soak.sh "$ROOT/build/debug" \
    --workstations 8 --seconds 40 --scenario mixed || rc=1
  return $rc
}

# ./varen.sh soak [--workstations N] [--stations N] [--seconds S] [--kill-every S] [--scenario NAME]...: the soak and fault
# harness on the Debug build (tests/soak/soak.sh).
soak() {
  install_packages build test
  cmake -S "$ROOT" -B "$ROOT/build/debug" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVAREN_SANITIZE=ON >/dev/null
  cmake --build "$ROOT/build/debug" -j "$(nproc)" --target varen soak_workstation
  SOAK_FB_PORT=${SOAK_FB_PORT:-3052} bash tests/soak/soak.sh "$ROOT/build/debug" "$@"
}

# ./varen.sh fuzz [TARGET]... [--seconds S]: the libFuzzer targets at length
# (tests/fuzz/run_fuzzers.sh), on a clang build of their own in build/fuzz.
fuzz() {
  install_packages build test
  VAREN_FUZZ_BUILD="$ROOT/build/fuzz" bash tests/fuzz/run_fuzzers.sh "$@"
}

case "${1:-}" in
  demo) demo ;;
  test) test_all ;;
  format) format_tree ;;
  package) package ;;
  bench) bench "${2:-}" ;;
  soak) shift; soak "$@" ;;
  fuzz) shift; fuzz "$@" ;;
  *) usage ;;
esac
