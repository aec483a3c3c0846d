#!/usr/bin/env bash
# The sanitizer stage. By default (the test command): the unit tests built with AddressSanitizer
# and UndefinedBehaviorSanitizer in build/asan, then every libFuzzer harness (clang, build/fuzz)
# run over its saved corpus and fuzzed for a few seconds (FUZZ_CI_SECONDS, default 5).
# With --fuzz [SECONDS] (`make fuzz`): only the harnesses, each fuzzed for SECONDS (default 60);
# what they find is kept in build/fuzz/corpus/<harness>/ for the next run.
# One line of progress; logs under build/, and the log of a failed step is shown.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
out=$root/build
mode=ci
seconds=${FUZZ_CI_SECONDS:-5}
if [[ ${1:-} == --fuzz ]]; then
  mode=fuzz
  seconds=${2:-60}
fi
jobs=${FUZZ_JOBS:-4}
mkdir -p "$out"
start=$SECONDS
# Optimised a little and with line tables only: the sanitizers' usual setting, which builds in
# about half the time of a full debug or release build and still names file and line.
quick_flags="-O1 -g1"

# Shows where a log says what went wrong (a failed test, a sanitizer report, a failed property),
# else its end.
fail() {
  echo " FAILED"
  echo "---- $1"
  if grep -qE 'Failure$|ERROR: |runtime error|property failed|error:' "$1"; then
    grep -E -B3 -A30 'Failure$|ERROR: |runtime error|property failed|error:' "$1" | head -n 150
  else
    tail -n 80 "$1"
  fi
  # A fuzzer names the file it saved the failing input to.
  grep -E 'Test unit written to' "$1" || true
  exit 1
}

# Each step adds a word to the one progress line.
separator=' '
step_start=$SECONDS
step() {
  # The step before ends here: its time goes after its word.
  [[ $separator == ' ' ]] || printf ' %ds' $((SECONDS - step_start))
  step_start=$SECONDS
  printf '%s%s' "$separator" "$*"
  separator=', '
}
printf 'sanitizers:'

if [[ $mode == ci ]]; then
  step 'asan build'
  log=$out/asan-build.log
  {
    CC=gcc CXX=g++ cmake -S "$root" -B "$out/asan" -DTALLVIK_SANITIZE=ON \
      -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="$quick_flags" &&
      cmake --build "$out/asan" --target unit_tests -j4
  } >"$log" 2>&1 || fail "$log"
  step 'unit tests'
  log=$out/asan-unit-tests.log
  # As under ctest: no display for the unit tests. The allocator hands back null for a request
  # it cannot meet, as the system's does, so that the shell's own allocation-failure report is
  # what the tests see; the sanitizers write their reports to files, so standard error holds only
  # the program's own output (death tests compare it).
  reports=$out/asan-reports
  rm -rf "$reports" && mkdir -p "$reports"
  export ASAN_OPTIONS=allocator_may_return_null=1:log_path=$reports/report
  export UBSAN_OPTIONS=print_stacktrace=1:log_path=$reports/report
  if ! (cd "$out/asan/tests" && DISPLAY= ./unit_tests) >"$log" 2>&1; then
    for report in "$reports"/report.*; do [[ -e $report ]] && cat "$report" >>"$log"; done
    fail "$log"
  fi
  unset ASAN_OPTIONS UBSAN_OPTIONS
fi

step 'fuzz build'
log=$out/fuzz-build.log
{
  CC=clang CXX=clang++ cmake -S "$root" -B "$out/fuzz" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTALLVIK_FUZZ=ON -DBUILD_TESTING=OFF &&
    cmake --build "$out/fuzz" --target fuzzers -j4
} >"$log" 2>&1 || fail "$log"

harnesses=()
for corpus in "$root"/tests/fuzz/corpus/*/; do harnesses+=("$(basename "$corpus")"); done
step "fuzzing ${#harnesses[@]} harnesses (${seconds}s each)"
mkdir -p "$out/fuzz/logs" "$out/fuzz/artifacts"
rm -f "$out"/fuzz/logs/*.failed

run_harness() {
  local harness=$1 scratch=$out/fuzz/corpus/$1
  # A short run starts from the saved corpus alone, so it tries the same inputs every time.
  [[ $mode == ci ]] && rm -rf "$scratch"
  mkdir -p "$scratch"
  # New inputs go to the first folder; the saved corpus is only read.
  "$out/fuzz/fuzz_$harness" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$out/fuzz/artifacts/$harness-" \
    "$scratch" "$root/tests/fuzz/corpus/$harness" >"$out/fuzz/logs/$harness.log" 2>&1 ||
    touch "$out/fuzz/logs/$harness.failed"
}
export -f run_harness
export out root mode seconds
printf '%s\n' "${harnesses[@]}" | xargs -P "$jobs" -I{} bash -c 'run_harness {}'

for harness in "${harnesses[@]}"; do
  [[ -e $out/fuzz/logs/$harness.failed ]] && fail "$out/fuzz/logs/$harness.log"
done
runs=$(cat "$out"/fuzz/logs/*.log | sed -n 's/^stat::number_of_executed_units: *//p' |
  awk '{ n += $1 } END { print n + 0 }')
step "$runs inputs ok ($((SECONDS - start)) s in all, logs in build/)"
echo
