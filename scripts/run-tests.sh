#!/usr/bin/env bash
# Runs every test of a built tree. The end-to-end tests need a display: start a private Xvfb
# unless one is given, so the command works the same on a desktop and in CI. The Linux suite runs
# first, then the Windows stage under Wine on the same display.
set -euo pipefail
build=${1:-build}
jobs=$(nproc)
windows_stage=$(cd "$(dirname "$0")/.." && pwd)/tests/windows/run.sh
all_tests='ctest --test-dir "$1" --output-on-failure -j"$2" && "$3" "$1"'
if [[ -n "${DISPLAY:-}" && -z "${CI:-}" ]]; then
  exec bash -c "$all_tests" run-tests "$build" "$jobs" "$windows_stage"
fi
exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" \
  bash -c "$all_tests" run-tests "$build" "$jobs" "$windows_stage"
