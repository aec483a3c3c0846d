#!/usr/bin/env bash
# Every benchmark of a build tree configured with -DTALLVIK_BENCH=ON, each printing its figures:
# the asset table in process, IPC against a bare custom-scheme POST, start-up against the bare
# web view. Starts a private Xvfb unless a display is given. Figures also go to BUILD_DIR/bench-*.log.
# Usage: bench/run.sh [BUILD_DIR] [START-UP PAIRS]
set -euo pipefail
build=${1:-build} pairs=${2:-10}
here=$(cd "$(dirname "$0")" && pwd)
if [[ -z "${DISPLAY:-}" ]]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" "$0" "$@"
fi

# step NAME COMMAND...: runs one benchmark; its figures go to the terminal and to its log, its
# progress and errors to the terminal
step() {
  local name=$1 log=$build/bench-$1.log
  shift
  echo "== $name" >&2
  if ! "$@" | tee "$log"; then
    echo "bench: $name failed" >&2
    exit 1
  fi
}

if [[ -x $build/bench/assets_bench ]]; then
  step assets "$build/bench/assets_bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
fi
# ipc_bench writes its profile into the data folders it is given, fresh for each run.
ipc_home=$(mktemp -d)
trap 'rm -rf "$ipc_home"' EXIT
step ipc env XDG_DATA_HOME="$ipc_home/data" XDG_CACHE_HOME="$ipc_home/cache" \
  timeout 300 "$build/bench/ipc_bench"
step startup "$here/startup.sh" "$build" "$pairs"
