#!/usr/bin/env bash
# Installs what building and testing need, when it is missing: with apt-get as root, or says
# exactly what to install.
set -euo pipefail

needed=()
command -v cmake >/dev/null 2>&1 || needed+=(cmake)
command -v g++ >/dev/null 2>&1 || needed+=(g++)
command -v tmux >/dev/null 2>&1 || needed+=(tmux)
dpkg -s libgtest-dev >/dev/null 2>&1 || needed+=(libgtest-dev)
for extra in "$@"; do
  dpkg -s "$extra" >/dev/null 2>&1 || needed+=("$extra")
done
[ ${#needed[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ] && command -v apt-get >/dev/null 2>&1; then
  echo "Installing ${needed[*]} ..." >&2
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${needed[@]}" >/dev/null
else
  echo "Missing packages: ${needed[*]}" >&2
  echo "Install them with: sudo apt-get install ${needed[*]}" >&2
  exit 1
fi
