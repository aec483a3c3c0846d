#!/usr/bin/env bash
# Runs the tests of a built tree, on a private display and session bus (never the user's):
#   scripts/run-tests.sh [BUILD_DIR] [CTEST_ARGUMENTS...]
set -euo pipefail
build=${1:-build}
shift || true
(($#)) || "$(dirname "$0")/../tests/fuzz/run.sh"  # sanitizer builds: unit tests under ASan/UBSan, fuzzers
exec "$(dirname "$0")/private-session.sh" \
  ctest --test-dir "$build" --output-on-failure -j"$(nproc)" "$@"
