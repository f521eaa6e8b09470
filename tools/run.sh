#!/usr/bin/env bash
# Builds kestrun and starts it on the shipped data file. Extra arguments (MONO) are passed on.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/ensure-packages.sh"
cmake -S "$root" -B "$root/build/release" -DCMAKE_BUILD_TYPE=Release -DKESTRUN_TESTS=OFF >/dev/null
cmake --build "$root/build/release" --target kestrun -j "$(nproc)" >/dev/null
exec "$root/build/release/kestrun" "$root/KESTRUN.DAT" "$@"
