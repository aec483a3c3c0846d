#!/usr/bin/env bash
# Start-up of the real build/tallvik against bench/startup_baseline (a bare web view doing the same
# work), measured from outside by bench/startup_probe: exec -> window mapped, exec -> invoice
# painted, and PSS summed over the process tree at that moment and one second later (with USS,
# which other programs on the machine do not move).
# Runs alternate (ABBA) after one discarded warm-up pair; each run gets a fresh profile.
# Prints min/median/max of each program and of the per-pair ratios tallvik/baseline.
# Usage: bench/startup.sh [BUILD_DIR] [PAIRS]   (needs a display: bench/run.sh provides one;
#        BUILD_DIR configured with -DTALLVIK_BENCH=ON)
set -euo pipefail
build=${1:-build} pairs=${2:-10}
probe=$build/bench/startup_probe
programs=("$build/tallvik" "$build/bench/startup_baseline")
for program in "$probe" "${programs[@]}"; do
  [[ -x $program ]] || { echo "startup.sh: $program is missing (build with -DTALLVIK_BENCH=ON)" >&2; exit 2; }
done
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# run NAME PROGRAM: one measured start; appends the probe's line to $scratch/NAME
run() {
  local name=$1 program=$2 home
  home=$(mktemp -d "$scratch/home.XXXXXX")
  if ! XDG_DATA_HOME=$home/data XDG_CACHE_HOME=$home/cache "$probe" "$program" \
    >>"$scratch/$name" 2>>"$scratch/errors"; then
    echo "startup.sh: a run of $name failed:" >&2
    cat "$scratch/errors" >&2
    exit 1
  fi
  rm -rf "$home"
}

run warm-up "${programs[0]}"
run warm-up "${programs[1]}"
for ((i = 0; i < pairs; i++)); do
  if ((i % 2 == 0)); then
    run tallvik "${programs[0]}"
    run baseline "${programs[1]}"
  else
    run baseline "${programs[1]}"
    run tallvik "${programs[0]}"
  fi
  printf '\rstart-up: %d/%d pairs' $((i + 1)) "$pairs" >&2
done
echo >&2

# Columns of the probe's line:
#   mapped_ms painted_ms pss_painted_kib pss_later_kib uss_painted_kib uss_later_kib processes
paste -d' ' "$scratch/tallvik" "$scratch/baseline" | awk -v pairs="$pairs" '
  function sort(a, n,    i, j, t) {
    for (i = 2; i <= n; i++) for (j = i; j > 1 && a[j - 1] > a[j]; j--) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t }
  }
  function stats(a, n, format,    m) {
    sort(a, n)
    m = n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
    return sprintf(format " / " format " / " format, a[1], m, a[n])
  }
  {
    for (c = 1; c <= 6; c++) {
      t[c, NR] = $c; b[c, NR] = $(c + 7); r[c, NR] = $c / $(c + 7)
    }
    if ($7 != 3 || $14 != 3) odd = odd " " NR
  }
  END {
    split("exec -> window mapped (ms)|exec -> invoice painted (ms)|PSS at paint (MiB)|PSS 1 s later (MiB)|USS at paint (MiB)|USS 1 s later (MiB)", names, "|")
    printf "start-up over %d alternating pairs, min / median / max\n", NR
    for (c = 1; c <= 6; c++) {
      scale = c <= 2 ? 1 : 1024
      for (i = 1; i <= NR; i++) { tv[i] = t[c, i] / scale; bv[i] = b[c, i] / scale; rv[i] = r[c, i] }
      printf "  %-30s tallvik %s   baseline %s   ratio %s\n", names[c], stats(tv, NR, "%.1f"), stats(bv, NR, "%.1f"), stats(rv, NR, "%.3f")
    }
    if (odd != "") printf "  note: pairs%s did not have three processes each\n", odd
  }'
