#!/usr/bin/env bash
# Without a display tallvik shows nothing and ends with 101 after one fatal report.
source "$(dirname "$0")/common.bash"
env -u DISPLAY -u WAYLAND_DISPLAY timeout 20 "$BUILD_DIR/tallvik" >"$scratch/stdout" 2>"$scratch/stderr"
status=$?
[[ $status -eq 101 ]] || fail "exit status $status, expected 101"
grep -q "^thread 'main' failed at .*lib\|^thread 'main' failed at " "$scratch/stderr" || fail "no report naming the main thread"
grep -q "Failed to initialize gtk backend!: " "$scratch/stderr" || fail "no gtk failure message with detail"
[[ $(grep -c "failed at" "$scratch/stderr") -eq 1 ]] || fail "expected exactly one report"
echo ok
