# Shared by the process-level checks: a private profile and paths to the built programs.
set -uo pipefail
: "${BUILD_DIR:?}" "${SOURCE_DIR:?}"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export XDG_DATA_HOME="$scratch/data" XDG_CACHE_HOME="$scratch/cache" HOME="$scratch/home"
mkdir -p "$HOME"
# Waits, at most SECONDS, until a driver script opens FIFO for reading: its way of saying it got
# that far (our open for writing returns at that moment).
reached() { timeout "$2" bash -c ': >"$1"' reached "$1"; }
# Waits, at most SECONDS, for process PID to end.
ended() { timeout "$2" tail -s 0.1 --pid="$1" -f /dev/null; }
fail() {
  echo "FAIL: $*"
  [[ -f "$scratch/stderr" ]] && { echo "--- stderr ---"; cat "$scratch/stderr"; }
  exit 1
}
