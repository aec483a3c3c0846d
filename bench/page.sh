#!/usr/bin/env bash
# Front-end benchmarks in the real engine: loading invoices of 10,000 and 100,000 rows, and the
# image export of 1, 100 and 1,000 rows. Each prints one JSON line of figures.
# Usage: bench/page.sh [BUILD_DIR]   (starts a private Xvfb unless DISPLAY is set)
set -euo pipefail
build=${1:-build}
here=$(cd "$(dirname "$0")" && pwd)
if [[ -z "${DISPLAY:-}" ]]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" "$0" "$@"
fi
mkdir -p "$build/bench-artifacts"
for scenario in page-load page-export; do
  echo "$scenario:"
  SCENARIO_TIMEOUT=900 "$here/../tests/e2e/run_scenario.sh" "$build/tallvik-driver" \
    "$here/$scenario.bench.js" "$build/bench-artifacts"
done
