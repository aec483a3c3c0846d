#!/usr/bin/env bash
# When the application cannot be built before its loop starts (here: the web view's data folder
# cannot be made), start-up ends with 101 and says so, before any window opens.
source "$(dirname "$0")/common.bash"
[[ -n "${DISPLAY:-}" ]] || fail "needs a display (make test starts Xvfb)"
touch "$scratch/not-a-folder"
XDG_DATA_HOME="$scratch/not-a-folder" timeout 20 "$BUILD_DIR/tallvik" >"$scratch/stdout" 2>"$scratch/stderr"
status=$?
[[ $status -eq 101 ]] || fail "exit status $status, expected 101"
grep -q "^thread 'main' failed at " "$scratch/stderr" || fail "no report naming the main thread"
grep -q "error while running the application: cannot create the web view's data folder $scratch/not-a-folder/example.tallvik.tallvik" "$scratch/stderr" \
  || fail "no run error with its detail"
echo ok
