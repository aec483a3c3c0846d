#!/usr/bin/env bash
# Runs every test of a built tree. The end-to-end tests need a display: start a private Xvfb
# unless one is given, so the command works the same on a desktop and in CI.
set -euo pipefail
build=${1:-build}
jobs=$(nproc)
"$(dirname "$0")/../tests/fuzz/run.sh"  # sanitizer builds: unit tests under ASan/UBSan, fuzz harnesses
if [[ -n "${DISPLAY:-}" && -z "${CI:-}" ]]; then
  exec ctest --test-dir "$build" --output-on-failure -j"$jobs"
fi
exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" \
  ctest --test-dir "$build" --output-on-failure -j"$jobs"
