#!/bin/sh
# Builds the script engine's fuzzer with clang (its own build folder) and runs it
# for a bounded time. Usage: tests/fuzz/run_script_fuzzer.sh [seconds]
set -e
root=$(cd "$(dirname "$0")/../.." && pwd)
build="${VAREN_FUZZ_BUILD:-$root/build-fuzz}"
seconds=${1:-60}
command -v clang++ >/dev/null || { echo "clang++ is needed: apt-get install -y clang" >&2; exit 2; }
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DVAREN_SANITIZE=ON -DVAREN_SCRIPT_FUZZ=ON -DVAREN_BUILD_TESTS=OFF -DVAREN_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target script_fuzzer
corpus="$build/script_fuzzer_corpus"
mkdir -p "$corpus"
cp "$root"/tests/fuzz/seeds/*.pas "$corpus"/ 2>/dev/null || true
"$build/scripting/engine/script_fuzzer" -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=2048 "$corpus"
