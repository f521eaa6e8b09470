#!/usr/bin/env bash
# Runs every test binary of the RelWithDebInfo build under Valgrind's memcheck, the children the
# terminal tests fork included, and then a whole session of the program itself (every listing,
# paging, searches, quit) in a private tmux server. Logs go to build/valgrind/; the summary says
# per log how many errors and how many bytes were definitely or indirectly lost.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/ensure-packages.sh" valgrind
build="$root/build/test"
logs="$root/build/valgrind"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)" >/dev/null
rm -rf "$logs"
mkdir -p "$logs"

memcheck=(valgrind --tool=memcheck --leak-check=full --errors-for-leak-kinds=definite,indirect
  --track-origins=yes --error-exitcode=99)
status=0
for binary in kestrun_tests kestrun_alloc_tests kestrun_e2e_tests; do
  [ -x "$build/tests/$binary" ] || continue
  extra=(--trace-children=yes "--trace-children-skip=*/tmux,/usr/bin/*,/bin/*")
  # The allocation test replaces operator new and delete itself; memcheck must leave them be.
  [ "$binary" = kestrun_alloc_tests ] && extra+=(--soname-synonyms=somalloc=nouserintercepts)
  echo "== $binary"
  "${memcheck[@]}" "${extra[@]}" --log-file="$logs/$binary.%p.log" "$build/tests/$binary" \
    >"$logs/$binary.out" 2>&1 || status=1
  grep -E '^\[  (PASSED|FAILED)' "$logs/$binary.out" || true
done

# The program on a terminal of its own. Memcheck is slow, so every key waits a while.
echo "== kestrun session"
server=(tmux -L "kestrun-valgrind-$$")
"${server[@]}" -f /dev/null new-session -d -x 80 -y 25 \
  "${memcheck[*]} --log-file=$logs/kestrun.%p.log $build/kestrun $root/KESTRUN.DAT; echo \$? >$logs/kestrun.status"
keys() { for key in "$@"; do "${server[@]}" send-keys "$key"; sleep 0.7; done; }
sleep 4
for option in A U N C D; do
  keys "$option" PageDown PageDown Down Up End PageUp Home F1 t x Enter PageDown F1 Enter F1 Escape a Enter Escape
done
keys F5 Escape n Escape y
sleep 3
"${server[@]}" kill-server 2>/dev/null || true
if [ -f "$logs/kestrun.status" ]; then
  echo "the session ended by Quit with exit status $(cat "$logs/kestrun.status")"
else
  echo "the session did not end by itself" && status=1
fi

echo "== summary"
untraced=0
for log in "$logs"/*.log; do
  # A forked child that went on to run a program memcheck skips (tmux, a shell), or was killed,
  # leaves a log without a summary: then it must hold nothing past its five lines of header.
  if ! grep -q 'ERROR SUMMARY' "$log"; then
    if [ "$(grep -cvE '^==[0-9]+== *$' "$log")" -gt 5 ]; then
      echo "$(basename "$log"): no summary, but more than the header: look at it"
      status=1
    else
      untraced=$((untraced + 1))
    fi
    continue
  fi
  errors=$(grep -h 'ERROR SUMMARY' "$log" | sed -E 's/.*ERROR SUMMARY: ([0-9]+) errors.*/\1/' || true)
  lost=$(grep -hE 'definitely lost:|indirectly lost:' "$log" | sed -E 's/.*lost: ([0-9,]+) bytes.*/\1/' | paste -sd+ || true)
  # Valgrind prints no leak lines when every block was freed, and none for a child that ended
  # with _exit.
  grep -q 'no leaks are possible' "$log" && lost="nothing (all freed)"
  command=$(grep -h -m1 'Command:' "$log" | sed -E 's/.*Command: //' || true)
  echo "$(basename "$log"): ${errors:-?} errors, definitely+indirectly lost ${lost:-(no leak summary)}: $command"
  [ "${errors:-1}" = 0 ] || status=1
done
echo "$untraced logs with nothing past their header (children that ran tmux or a shell, or were killed)"
exit $status
