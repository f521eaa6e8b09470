#!/usr/bin/env bash
# Builds kestrun when needed and starts it on the shipped data file. Extra arguments (MONO) are
# passed on. Each slow step says what it does in one line first; a build that is up to date prints
# nothing. A step that fails shows the end of its log and ends with a status of its own:
#   90 the packages could not be installed, 91 CMake could not configure, 92 the build failed.
# Otherwise the exit status is the program's.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/release"
program="$build/kestrun"
log="$build/build.log"

"$root/tools/ensure-packages.sh" || exit 90

step_failed() {
  echo "run.sh: $1 failed; the end of $log:" >&2
  tail -n 20 "$log" >&2
  exit "$2"
}

mkdir -p "$build"
if [ ! -x "$program" ]; then
  echo "building kestrun (first time: about 5 s)..."
elif [ -n "$(find "$root/CMakeLists.txt" "$root/app" "$root/console" "$root/data" "$root/screens" \
  -newer "$program" -print -quit)" ]; then
  echo "building kestrun (sources changed)..."
fi
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DKESTRUN_TESTS=OFF >"$log" 2>&1 ||
    step_failed "configuring" 91
fi
cmake --build "$build" --target kestrun -j "$(nproc)" >"$log" 2>&1 || step_failed "building" 92
exec "$program" "$root/KESTRUN.DAT" "$@"
