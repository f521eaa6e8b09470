#!/usr/bin/env bash
# Regenerates the compiled terminfo entries the renderer tests read (tests/terminfo/), from this
# machine's terminfo sources: the six terminals the renderer is checked against, and a copy of
# xterm-256color without bce for a terminal that erases in its default colours. Entries are kept
# in the letter layout, and vt220 also in the hexadecimal one (76/vt220) that some systems use.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out="$root/tests/terminfo"
rm -rf "$out"
mkdir -p "$out"
for term in xterm-256color screen-256color tmux-256color linux vt220; do
  infocmp -x "$term" > "$out/$term.src"
  tic -x -o "$out" "$out/$term.src"
  rm "$out/$term.src"
done
infocmp -x xterm-256color | sed -e '1,/^xterm-256color/s/^xterm-256color|[^,]*,/xterm-nobce|xterm-256color that erases in its default colours,/' \
  -e 's/\bbce,//' > "$out/nobce.src"
tic -x -o "$out" "$out/nobce.src"
rm "$out/nobce.src"
mkdir -p "$out/76"
cp "$out/v/vt220" "$out/76/vt220-hex"
