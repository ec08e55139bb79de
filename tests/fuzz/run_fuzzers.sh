#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (a build folder of their own) and runs them, one
# after the other, each from its seed corpus (tests/fuzz/seeds/NAME/) and the corpus that
# earlier runs grew (BUILD/corpus/NAME/).
#
#   tests/fuzz/run_fuzzers.sh [--seconds S | --total S] [TARGET]...
#
# --seconds S   each target runs S seconds (default 600)
# --total S     the targets share S seconds, the script engine a third of them (CI); they
#               start from their seeds alone, in a corpus that is thrown away afterwards,
#               since libFuzzer first runs every input of its corpus whatever the time
#               given, and a grown corpus would take minutes
# TARGET        script, definition, ini, masque, entree, inspection (all by default)
#
# An input that crashes, hangs (beyond the target's time limit per input), leaks or makes
# a sanitizer speak is kept in BUILD/findings/NAME/ and the script fails. BUILD is
# $VAREN_FUZZ_BUILD, or build/fuzz. Each run's log is BUILD/logs/NAME.log. With
# VAREN_FUZZ_NO_BUILD=1 the targets are run as built (two runs at once on one tree).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build="${VAREN_FUZZ_BUILD:-$root/build/fuzz}"
all=(script definition ini masque entree inspection)
seconds=600
total=""
targets=()
while [ $# -gt 0 ]; do
  case "$1" in
    --seconds) seconds="$2"; shift 2 ;;
    --total) total="$2"; shift 2 ;;
    -h|--help) sed -n '2,15p' "$0"; exit 0 ;;
    *)
      if [[ " ${all[*]} " != *" $1 "* ]]; then
        echo "unknown fuzz target '$1' (one of: ${all[*]})" >&2
        exit 2
      fi
      targets+=("$1"); shift ;;
  esac
done
[ ${#targets[@]} -eq 0 ] && targets=("${all[@]}")
command -v clang++ >/dev/null || { echo "clang++ is needed: apt-get install -y clang" >&2; exit 2; }

if [ -z "${VAREN_FUZZ_NO_BUILD:-}" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
    -DVAREN_SANITIZE=ON -DVAREN_FUZZ=ON -DVAREN_BUILD_TESTS=OFF -DVAREN_BUILD_BENCH=OFF >/dev/null
  names=()
  for t in "${targets[@]}"; do names+=("${t}_fuzzer"); done
  cmake --build "$build" --target "${names[@]}"
fi

# What each input may take, and how long it may be.
options() {
  case "$1" in
    script) echo "-max_len=4096 -timeout=10" ;;
    definition) echo "-max_len=16384 -timeout=10" ;;
    ini) echo "-max_len=65536 -timeout=10" ;;
    masque) echo "-max_len=512 -timeout=10" ;;
    # An export on the small database, each call connecting anew: a few hundred ms.
    entree) echo "-max_len=2048 -timeout=30 -close_fd_mask=3" ;;
    inspection) echo "-max_len=2048 -timeout=10" ;;
  esac
}

# The share of each target in --total: the script engine a third, the others the rest.
share() {
  local n=${#targets[@]}
  if [ "$n" -eq 1 ]; then echo "$total"; return; fi
  if [[ " ${targets[*]} " == *" script "* ]]; then
    local others=$(( (total * 2 / 3) / (n - 1) ))
    [ "$others" -lt 1 ] && others=1
    if [ "$1" = script ]; then echo $(( total - others * (n - 1) )); else echo "$others"; fi
  else
    local each=$(( total / n ))
    [ "$each" -lt 1 ] && each=1
    echo "$each"
  fi
}

mkdir -p "$build/logs"
rc=0
for t in "${targets[@]}"; do
  s=$seconds
  [ -n "$total" ] && s=$(share "$t")
  corpus="$build/corpus/$t"
  if [ -n "$total" ]; then
    corpus="$build/corpus-ci/$t"
    rm -rf "$corpus"
  fi
  findings="$build/findings/$t"
  mkdir -p "$corpus" "$findings"
  log="$build/logs/$t.log"
  echo "== ${t}_fuzzer, $s s"
  # shellcheck disable=SC2046  # the options are meant to be split
  if ! "$build/tests/fuzz/${t}_fuzzer" -max_total_time="$s" -rss_limit_mb=2048 -print_final_stats=1 \
       -artifact_prefix="$findings/" $(options "$t") "$corpus" "$root/tests/fuzz/seeds/$t" \
       </dev/null >"$log" 2>&1; then
    echo "${t}_fuzzer FAILED (input kept in $findings/):"
    grep -E "ERROR|SUMMARY|==[0-9]+==|_fuzzer:|Test unit written|deadly signal|timeout" "$log" | head -20 || tail -30 "$log"
    rc=1
  fi
  grep -E "^(#[0-9]+.*DONE|Done [0-9]+ runs|stat::number_of_executed_units|stat::new_units_added)" "$log" || true
  [ -n "$total" ] && rm -rf "$corpus"
done
exit $rc
