#!/usr/bin/env bash
# `make bench`: the benchmarks, on the private display that scripts/private-session.sh provides.
#   bench/run.sh [BUILD_DIR] [RUNS]
# The in-page benchmarks (*.page.js) run in tallvik (through the driver) and in a bare WebKitGTK
# window (page_baseline) in alternating runs and are given as ratios; then the in-process
# benchmarks, IPC against its floor in one run, and the start-up comparison. Logs and screenshots go to BUILD_DIR/bench/.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
runs=${2:-3}
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
out="$build/bench/results"
rm -rf "$out"
mkdir -p "$out"
log="$out/bench.log"
fail() {
  echo "failed: $*; the log ($log):" >&2
  cat "$log" >&2
  exit 1
}

for page in "$here"/*.page.js; do
  name=$(basename "$page" .page.js)
  echo "$name: $runs runs each of tallvik and the bare engine…"
  cat "$root/tests/e2e/support.js" "$page" >"$out/$name.script.js"
  for ((i = 1; i <= runs; i++)); do
    "$root/tests/e2e/run_scenario.sh" "$build/tallvik-driver" "$page" "$out/screens" \
      >"$out/$name.tallvik.$i" 2>>"$log" || { cat "$out/$name.tallvik.$i" >>"$log"; fail "$name in tallvik"; }
    profile="$out/profile-$name-$i"
    mkdir -p "$profile/home"
    XDG_DATA_HOME="$profile/data" XDG_CACHE_HOME="$profile/cache" HOME="$profile/home" \
      timeout 120 "$build/bench/page_baseline" "$root/src" "$out/$name.script.js" \
      >"$out/$name.baseline.$i" 2>>"$log" || { cat "$out/$name.baseline.$i" >>"$log"; fail "$name in the bare engine"; }
  done
  node "$here/ratios.js" "$name" "$out/$name".tallvik.* -- "$out/$name".baseline.*
done

if [[ -x "$build/bench/assets_bench" ]]; then
  echo "serving from the asset table (in process):"
  "$build/bench/assets_bench" 2>>"$log" | grep -v '^\*\*\*' || fail "assets_bench"
fi

echo "IPC, greet against a bare custom-scheme POST in the same page and run:"
profile="$out/profile-ipc"
mkdir -p "$profile/home"
XDG_DATA_HOME="$profile/data" XDG_CACHE_HOME="$profile/cache" HOME="$profile/home" \
  timeout 300 "$build/bench/ipc_bench" 2>>"$log" || fail "ipc_bench"

echo "start-up, whole process:"
"$here/startup.sh" "$build" 2>>"$log" || fail "start-up"
