#!/usr/bin/env bash
# Builds and runs every test twice: in an optimised build ("plain", which also builds and checks
# the Debian package) and in a build under AddressSanitizer and UndefinedBehaviorSanitizer.
# Warnings are errors in both. Each build's compiler output and ctest output go to log files in
# its build directory; the screen gets one line per step, each failing test with its output in
# full, one line per build and, last, "N passed, M failed" over both builds (a build that fails
# counts as one failure). The exit status is 0 only when every test passed and at least one ran.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# dpkg-dev and lintian for the package test.
"$root/tools/ensure-packages.sh" dpkg-dev lintian
jobs=$(nproc)

passed_total=0
failed_total=0
summaries=()

# Prints, for every test the ctest log reports as not passed, one heading line and then the
# output ctest gave for it (--output-on-failure), which runs up to the next result or start line.
print_failures() {
  awk '
    /^ *[0-9]+\/[0-9]+ Test +#[0-9]+: / {
      showing = 0
      if ($0 !~ / Passed +[0-9.]+ sec$/ && $0 !~ /\*Skipped +[0-9.]+ sec$/) {
        line = $0
        sub(/^ *[0-9]+\/[0-9]+ Test +#[0-9]+: /, "", line)
        name = line; sub(/ .*/, "", name)
        verdict = "not run"
        if (match(line, /\*\*\*[^0-9]+/)) verdict = substr(line, RSTART + 3, RLENGTH - 3)
        sub(/ +$/, "", verdict)
        printf "FAILED %s (%s)\n", name, verdict
        showing = 1
      }
      next
    }
    /^ *Start +[0-9]+: / || /^[0-9]+% tests passed/ { showing = 0 }
    showing { print }
  ' "$1"
}

# run_suite NAME DIRECTORY DESCRIPTION CMAKE-ARGUMENTS...: builds in build/DIRECTORY.
run_suite() {
  local name=$1 rel="build/$2" description=$3
  shift 3
  local dir="$root/$rel"
  local build_log="$dir/build.log" test_log="$dir/ctest.log"
  mkdir -p "$dir"
  echo "== $name build ($description), log: $rel/build.log"
  local start=$SECONDS
  if ! { cmake -S "$root" -B "$dir" -DKESTRUN_WERROR=ON "$@" && cmake --build "$dir" -j "$jobs"; } >"$build_log" 2>&1; then
    echo "   the build failed; the end of $rel/build.log:"
    tail -n 25 "$build_log"
    summaries+=("$name build: the build failed, no test ran")
    failed_total=$((failed_total + 1))
    return
  fi
  echo "   built in $((SECONDS - start)) s; testing, log: $rel/ctest.log"
  start=$SECONDS
  (cd "$dir" && ctest --output-on-failure -j "$jobs" --timeout 120) >"$test_log" 2>&1 || true
  local passed failed skipped
  passed=$(grep -cE '^ *[0-9]+/[0-9]+ Test +#[0-9]+: .* Passed +[0-9.]+ sec$' "$test_log" || true)
  skipped=$(grep -cE '^ *[0-9]+/[0-9]+ Test +#[0-9]+: .*\*Skipped +[0-9.]+ sec$' "$test_log" || true)
  failed=$(($(grep -cE '^ *[0-9]+/[0-9]+ Test +#[0-9]+: ' "$test_log" || true) - passed - skipped))
  print_failures "$test_log"
  if [ "$passed" -eq 0 ] && [ "$failed" -eq 0 ]; then
    echo "   no test ran; the end of $rel/ctest.log:"
    tail -n 15 "$test_log"
  fi
  local line="$name build: $passed passed, $failed failed"
  [ "$skipped" -eq 0 ] || line+=", $skipped skipped"
  echo "   $line in $((SECONDS - start)) s"
  summaries+=("$line")
  passed_total=$((passed_total + passed))
  failed_total=$((failed_total + failed))
}

run_suite plain test "RelWithDebInfo" -DCMAKE_BUILD_TYPE=RelWithDebInfo
ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run_suite sanitize sanitize "Debug, ASan and UBSan" -DCMAKE_BUILD_TYPE=Debug -DKESTRUN_SANITIZE=ON

echo
printf '%s\n' "${summaries[@]}"
echo "$passed_total passed, $failed_total failed"
[ "$failed_total" -eq 0 ] && [ "$passed_total" -gt 0 ]
