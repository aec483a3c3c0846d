#!/usr/bin/env bash
# Start-up cost of tallvik, whole process, measured from outside:
#   time from exec to the page's load-finished (the driver runs its script at that moment),
#   peak RSS of the tallvik process and, separately, of WebKit's child processes.
# The same is measured for bench/startup_baseline (a bare WebKitGTK window loading the same files),
# and the medians are given as ratios.
# Usage: bench/startup.sh [BUILD_DIR] [RUNS]   (needs a display; run under xvfb-run -a;
#        configure BUILD_DIR with -DTALLVIK_BENCH=ON for the baseline)
set -euo pipefail
build=${1:-build} runs=${2:-5}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cat >"$scratch/probe.js" <<'JS'
const loaded = Date.now();
await new Promise((resolve) => setTimeout(resolve, 1500));  // time for the sampler below
return loaded;
JS
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
hwm() { awk '/VmHWM/ {print $2}' "/proc/$1/status" 2>/dev/null || echo 0; }
# measure NAME COMMAND...: one run; appends "ms rss children" to $scratch/NAME
measure() {
  local name=$1
  shift
  export XDG_DATA_HOME="$scratch/data-$name-$i" XDG_CACHE_HOME="$scratch/cache-$name-$i"
  local start pid main children loaded
  start=$(date +%s%3N)
  "$@" >"$scratch/out" 2>/dev/null &
  pid=$!
  sleep 1.2
  main=$(hwm $pid) children=""
  for child in $(pgrep -P $pid); do children+="$(ps -o comm= -p "$child"):$(hwm "$child") "; done
  wait $pid
  loaded=$(grep -o '[0-9]\{13\}' "$scratch/out" | head -n 1)
  echo "$((loaded - start)) $main $children" >>"$scratch/$name"
}
source_dir=$(cd "$(dirname "$0")/.." && pwd)
for ((i = 0; i < runs; i++)); do
  measure tallvik "$build/tallvik-driver" "$scratch/probe.js"
  [[ -x "$build/bench/startup_baseline" ]] && measure baseline "$build/bench/startup_baseline" "$source_dir/src"
done
for name in tallvik baseline; do
  [[ -f "$scratch/$name" ]] || continue
  echo "$name runs (exec->load-finished ms, peak RSS KiB, children peak RSS KiB):"
  cat "$scratch/$name"
  echo "$name median: $(cut -d' ' -f1 "$scratch/$name" | median) ms, $(cut -d' ' -f2 "$scratch/$name" | median) KiB"
done
if [[ -f "$scratch/baseline" ]]; then
  awk -v t="$(cut -d' ' -f1 "$scratch/tallvik" | median)" -v b="$(cut -d' ' -f1 "$scratch/baseline" | median)" \
      -v tr="$(cut -d' ' -f2 "$scratch/tallvik" | median)" -v br="$(cut -d' ' -f2 "$scratch/baseline" | median)" \
      'BEGIN {printf "ratio tallvik/baseline: time %.2f, peak RSS %.2f\n", t / b, tr / br}'
fi
