#!/usr/bin/env bash
# Start-up cost of tallvik, whole process, measured from outside:
#   time from exec to the page's load-finished (the driver runs its script at that moment),
#   peak RSS of the tallvik process and, separately, of WebKit's child processes.
# Usage: bench/startup.sh [BUILD_DIR] [RUNS]   (needs a display; run under xvfb-run -a)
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
for ((i = 0; i < runs; i++)); do
  export XDG_DATA_HOME="$scratch/data$i" XDG_CACHE_HOME="$scratch/cache$i"
  start=$(date +%s%3N)
  "$build/tallvik-driver" "$scratch/probe.js" >"$scratch/out" 2>/dev/null &
  pid=$!
  sleep 1.2
  main=$(hwm $pid) children=""
  for child in $(pgrep -P $pid); do children+="$(ps -o comm= -p "$child"):$(hwm "$child") "; done
  wait $pid
  loaded=$(sed -n 's/.*"value":\([0-9]*\).*/\1/p' "$scratch/out")
  echo "$((loaded - start)) $main $children" >>"$scratch/runs"
done
echo "runs (exec->load-finished ms, tallvik peak RSS KiB, children peak RSS KiB):"
cat "$scratch/runs"
echo "median exec->load-finished: $(cut -d' ' -f1 "$scratch/runs" | median) ms"
echo "median tallvik peak RSS: $(cut -d' ' -f2 "$scratch/runs" | median) KiB"
