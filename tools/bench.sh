#!/usr/bin/env bash
# Builds the benchmarks in a Release build and runs each; extra arguments go to every benchmark
# (for example --benchmark_filter=Build).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/bench"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DKESTRUN_BENCH=ON -DKESTRUN_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" >/dev/null
for source in "$root"/bench/*_bench.cpp; do
  name=$(basename "$source" .cpp)
  echo "== $name"
  "$build/bench/$name" "$@"
done
