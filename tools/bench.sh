#!/usr/bin/env bash
# Builds the benchmarks in a Release build and runs them:
# - each Google Benchmark program of bench/ (the listing builds); extra arguments go to each of
#   them (for example --benchmark_filter=Build);
# - terminal_bench, the program itself on a pseudo-terminal (TERM=xterm-256color): time to the
#   first frame and from each key of a session to its frame beside a minimal program writing the
#   same bytes, the bytes of each step beside the least the terminal's terminfo entry allows, peak
#   memory. KESTRUN_BENCH_REPETITIONS (default 200) sets how many timed runs each median is taken
#   over.
# Benchmarks only report; none of them fails on a figure.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/ensure-packages.sh" libbenchmark-dev
build="$root/build/bench"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DKESTRUN_BENCH=ON -DKESTRUN_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" >/dev/null
for source in "$root"/bench/*_bench.cpp; do
  name=$(basename "$source" .cpp)
  echo "== $name"
  "$build/bench/$name" "$@"
done
echo "== terminal_bench"
"$build/bench/terminal_bench" --repetitions="${KESTRUN_BENCH_REPETITIONS:-200}"
