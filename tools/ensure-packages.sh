#!/usr/bin/env bash
# Installs what building and testing need, when it is missing: with apt-get as root (one line
# says so; apt-get's output goes to a log, shown when it fails), or says exactly what to install.
# Usage: tools/ensure-packages.sh [extra Debian package ...]
set -euo pipefail

# True when the Debian package is installed (dpkg -s also answers for one removed but not purged).
installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }

needed=()
command -v cmake >/dev/null 2>&1 || needed+=(cmake)
command -v g++ >/dev/null 2>&1 || needed+=(g++)
command -v tmux >/dev/null 2>&1 || needed+=(tmux)
installed libgtest-dev || needed+=(libgtest-dev)
for extra in "$@"; do
  installed "$extra" || needed+=("$extra")
done
[ ${#needed[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ] && command -v apt-get >/dev/null 2>&1; then
  log="${TMPDIR:-/tmp}/kestrun-packages.log"
  echo "installing ${needed[*]} (apt-get, log: $log)..." >&2
  if ! { apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${needed[@]}"; } >"$log" 2>&1; then
    echo "installing ${needed[*]} failed; the end of $log:" >&2
    tail -n 15 "$log" >&2
    exit 1
  fi
else
  echo "Missing packages: ${needed[*]}" >&2
  echo "Install them with: sudo apt-get install ${needed[*]}" >&2
  exit 1
fi
