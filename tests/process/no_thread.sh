#!/usr/bin/env bash
# When the system refuses the context thread's stack, start-up ends with 101 and the reason.
source "$(dirname "$0")/common.bash"
env -u DISPLAY timeout 20 "$BUILD_DIR/tests/start_without_thread" >"$scratch/stdout" 2>"$scratch/stderr"
status=$?
[[ $status -eq 101 ]] || fail "exit status $status, expected 101"
grep -q "^thread 'main' failed at " "$scratch/stderr" || fail "no report naming the main thread"
grep -q "unable to create thread with 8MiB stack: " "$scratch/stderr" || fail "no thread failure message with detail"
echo ok
