#!/usr/bin/env bash
# The driver's scratch folder (files the scenarios write) is gone after the driver ends, whether
# the script finished or the driver was stopped from outside.
source "$(dirname "$0")/common.bash"
[[ -n "${DISPLAY:-}" ]] || fail "needs a display (make test starts Xvfb)"
export TMPDIR="$scratch/tmp"
mkdir -p "$TMPDIR"
leftovers() { find "$TMPDIR" -maxdepth 1 -name 'tallvik-driver-*' | head -3; }

echo 'return await driver.writeFile("a.txt", "x");' >"$scratch/finish.js"
output=$(timeout 60 "$BUILD_DIR/tallvik-driver" "$scratch/finish.js" 2>"$scratch/stderr")
[[ "$output" == '{"ok":true,"value":"'"$TMPDIR"/tallvik-driver-*/a.txt'"}' ]] ||
  fail "the file was not written in a scratch folder: $output"
[[ -z "$(leftovers)" ]] || fail "left behind after the script ended: $(leftovers)"

# The script says it has written its file by opening a FIFO for reading.
mkfifo "$scratch/written"
cat >"$scratch/stay.js" <<JS
await driver.writeFile("a.txt", "x");
await driver.readFile("$scratch/written");
await new Promise(() => {});
JS
"$BUILD_DIR/tallvik-driver" "$scratch/stay.js" >"$scratch/stdout" 2>"$scratch/stderr" &
pid=$!
reached "$scratch/written" 60 || { kill $pid; fail "the script never got past writing its file"; }
compgen -G "$TMPDIR/tallvik-driver-*/a.txt" >/dev/null || { kill $pid; fail "the file never appeared"; }
kill -TERM $pid
wait $pid
[[ -z "$(leftovers)" ]] || fail "left behind after the driver was stopped: $(leftovers)"
echo ok
