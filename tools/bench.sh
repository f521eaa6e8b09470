#!/usr/bin/env bash
# Builds the benchmarks in a Release build and runs them:
# - each Google Benchmark program of bench/ (the listing builds); extra arguments go to each of
#   them (for example --benchmark_filter=Build);
# - terminal_bench, the program itself on a pseudo-terminal (TERM=xterm-256color): time to the
#   first frame and from each key of a session to its frame beside a minimal program writing the
#   same bytes, the bytes of each step beside the least the terminal's terminfo entry allows, peak
#   memory. KESTRUN_BENCH_REPETITIONS (default 200) sets how many timed runs each median is taken
#   over;
# - lookup_bench, whole lookup processes (kestrun -f) beside a floor that only writes the same
#   output, and beside two peers that it installs into a temporary folder where it can: the npm
#   package areacodes (run through node) and Debian's python3-phonenumbers (apt-get download,
#   unpacked with dpkg -x, nothing installed on the system). It says so when it cannot.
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
echo "== lookup_bench"
peers=$(mktemp -d)
trap 'rm -rf "$peers"' EXIT
peer_arguments=()
if command -v node >/dev/null && command -v npm >/dev/null &&
  npm install --prefix "$peers/npm" --no-audit --no-fund --silent areacodes@0.2.1 >/dev/null 2>&1; then
  peer_arguments+=(--node-modules="$peers/npm")
else
  echo "(not measuring the npm peer: node or npm is missing, or npm could not install areacodes@0.2.1)"
fi
if (cd "$peers" && apt-get download python3-phonenumbers >/dev/null 2>&1) &&
  dpkg -x "$peers"/python3-phonenumbers_*.deb "$peers/python"; then
  peer_arguments+=(--python-path="$peers/python/usr/lib/python3/dist-packages")
else
  echo "(not measuring the Python peer: apt-get could not download python3-phonenumbers; try apt-get update)"
fi
"$build/bench/lookup_bench" --runs="${KESTRUN_BENCH_REPETITIONS:-200}" "${peer_arguments[@]}"
