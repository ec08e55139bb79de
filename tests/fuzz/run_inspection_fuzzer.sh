#!/bin/sh
# Builds the inspection entry points' fuzzer with clang (its own build folder) and runs it
# for a bounded time. Usage: tests/fuzz/run_inspection_fuzzer.sh [seconds]
set -e
root=$(cd "$(dirname "$0")/../.." && pwd)
build="${VAREN_FUZZ_BUILD:-$root/build-fuzz}"
seconds=${1:-60}
command -v clang++ >/dev/null || { echo "clang++ is needed: apt-get install -y clang" >&2; exit 2; }
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DVAREN_SANITIZE=ON -DVAREN_INSPECTION_FUZZ=ON -DVAREN_BUILD_TESTS=OFF -DVAREN_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target inspection_fuzzer
corpus="$build/inspection_fuzzer_corpus"
mkdir -p "$corpus"
cp "$root"/tests/fuzz/seeds/inspection/* "$corpus"/ 2>/dev/null || true
"$build/inspection/inspection_fuzzer" -max_total_time="$seconds" -max_len=2048 -timeout=10 -rss_limit_mb=2048 "$corpus"
