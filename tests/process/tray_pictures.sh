#!/usr/bin/env bash
# A tray icon's picture is a file in the runtime folder while the icon shows; once the last window
# is closed and the program has ended, the file is gone, though the page never removed the icon.
source "$(dirname "$0")/common.bash"
[[ -n "${DISPLAY:-}" ]] || fail "needs a display (make test starts Xvfb)"
export XDG_RUNTIME_DIR="$scratch/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
picture=$XDG_RUNTIME_DIR/example.tallvik.tallvik/tray-left-1.png
# The script says the icon is up by opening a FIFO for reading.
mkfifo "$scratch/shown"
cat >"$scratch/tray.js" <<JS
await window.__HULL__.tray.TrayIcon.new({ id: 'left', title: 'Tallvik' });
await driver.readFile("$picture");
await driver.readFile("$scratch/shown");
await new Promise(() => {});
JS
"$BUILD_DIR/tallvik-driver" "$scratch/tray.js" >"$scratch/stdout" 2>"$scratch/stderr" &
pid=$!
reached "$scratch/shown" 60 ||
  { kill $pid; fail "the icon's picture never appeared: $(cat "$scratch/stdout")"; }
found=$("$BUILD_DIR/tests/xwindow" find "$pid" 30) || { kill $pid; fail "no window appeared"; }
"$BUILD_DIR/tests/xwindow" close "${found%% *}"
ended $pid 30 || { kill $pid; fail "still running after the close request"; }
grep -q "the last window closed" "$scratch/stdout" || fail "the driver ended otherwise: $(cat "$scratch/stdout")"
[[ ! -e "$picture" ]] || fail "the picture outlived the program: $picture"
echo ok
