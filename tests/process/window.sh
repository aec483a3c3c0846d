#!/usr/bin/env bash
# Under a display: one 800 x 600 window with the three-part title and the 32 x 32 icon; the
# command line is ignored; closing the window ends the process with status 0. Started in the C
# locale, where the title cannot be written in the locale's character set: tools that read only
# WM_NAME must still see it.
source "$(dirname "$0")/common.bash"
[[ -n "${DISPLAY:-}" ]] || fail "needs a display (make test starts Xvfb)"
LANG=C LC_ALL=C "$BUILD_DIR/tallvik" --ignored -x something 2>"$scratch/stderr" &
pid=$!
found=$("$BUILD_DIR/tests/xwindow" find "$pid" 30) || { kill $pid; fail "no window appeared"; }
read -r id width height icon title <<<"$found"
[[ "$width" == 800 && "$height" == 600 ]] || fail "window is ${width}x${height}"
[[ "$icon" == 32x32 ]] || fail "window icon is $icon"
[[ $(grep -o " - " <<<"$title" | wc -l) -eq 2 ]] || fail "title '$title' does not have three parts"
[[ "$title" == "Tallvik 0.1.0 - "* ]] || fail "title '$title' does not start with the name and version"
wm_name=$("$BUILD_DIR/tests/xwindow" wm-name "$id") || fail "the window has no WM_NAME"
[[ "$wm_name" == "UTF8_STRING $title" ]] || fail "WM_NAME is '$wm_name', the title '$title'"
# The window was found mapped and drawn; the process ending is the event waited for.
"$BUILD_DIR/tests/xwindow" painted "$id" 30 || { kill $pid; fail "the window was never drawn"; }
"$BUILD_DIR/tests/xwindow" close "$id"
ended $pid 30 || { kill $pid; fail "still running after the close request"; }
wait $pid
status=$?
[[ $status -eq 0 ]] || fail "exit status $status after closing, expected 0"
echo ok
