#!/usr/bin/env bash
# The test runner keeps to its own display: started with DISPLAY naming a display it did not
# create (here a throwaway server standing in for the user's desktop), it runs a test that opens
# a window, and no client of the run creates a single window on that display.
source "$(dirname "$0")/common.bash"
xwindow="$BUILD_DIR/tests/xwindow"

mkfifo "$scratch/ready"
Xvfb -displayfd 3 -nolisten tcp -screen 0 1024x768x24 3>"$scratch/ready" >"$scratch/xvfb.log" 2>&1 &
server=$!
trap 'kill $server 2>/dev/null; wait $server 2>/dev/null; rm -rf "$scratch"' EXIT
read -r -t 30 number <"$scratch/ready" || fail "the stand-in display did not start"
desktop=":$number"

coproc WATCH { DISPLAY=$desktop exec "$xwindow" watch 110 2>&1; }
watcher=$WATCH_PID
read -r -t 30 first <&"${WATCH[0]}" || true
[[ "${first:-}" == ready ]] || fail "the watcher did not start: ${first:-nothing}"

DISPLAY=$desktop "$SOURCE_DIR/scripts/run-tests.sh" "$BUILD_DIR" -R '^process[.]window$' \
  >"$scratch/run" 2>&1 || { cat "$scratch/run"; fail "the runner failed"; }
grep -q "tests passed, 0 tests failed out of 1$" "$scratch/run" \
  || { cat "$scratch/run"; fail "the runner did not run the window test"; }

DISPLAY=$desktop "$xwindow" sentinel || fail "the sentinel could not reach the stand-in display"
read -r -t 110 seen <&"${WATCH[0]}" || true
wait $watcher || fail "the watcher saw no sentinel: ${seen:-nothing}"
created=${seen#created }
[[ "$created" == 0 ]] || fail "the run created $created windows on the display it was given"
echo ok
