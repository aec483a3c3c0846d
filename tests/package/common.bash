# Shared by the package checks: where the packages are, and one run of a packaged program's window.
source "$(dirname "${BASH_SOURCE[0]}")/../process/common.bash"
version=0.1.0
packages="$BUILD_DIR/packages"
xwindow="$BUILD_DIR/tests/xwindow"
deb="$packages/tallvik_${version}_amd64.deb"
rpm="$packages/tallvik-${version}-1.x86_64.rpm"
appimage="$packages/tallvik-${version}-x86_64.AppImage"

skip() {
  echo "SKIP: $*"
  exit 77
}

# Runs a command that starts tallvik (directly or through a launcher), waits for its window, checks
# the title and that the page is drawn, runs the function named by $while_open if set, then closes
# the window and expects status 0.
open_window_and_close() {
  [[ -n "${DISPLAY:-}" ]] || fail "needs a display (make test starts Xvfb)"
  "$@" 2>"$scratch/stderr" &
  local pid=$! found id width height icon title status
  found=$("$xwindow" find "$pid" 60) || { kill $pid; fail "no window appeared"; }
  read -r id width height icon title <<<"$found"
  [[ "$title" == "Tallvik $version - "* ]] || { kill $pid; fail "window title '$title'"; }
  "$xwindow" painted "$id" 60 >/dev/null || { kill $pid; fail "the page was never drawn"; }
  if [[ -n "${while_open:-}" ]]; then "$while_open" || { kill $pid; fail "$while_open"; }; fi
  "$xwindow" close "$id"
  ended $pid 60 || { kill $pid; fail "still running after the close request"; }
  wait $pid
  status=$?
  [[ $status -eq 0 ]] || fail "exit status $status after closing, expected 0"
}
