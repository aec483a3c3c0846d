#!/usr/bin/env bash
# Runs the tests of a built tree, on a private display and session bus (never the user's):
#   scripts/run-tests.sh [BUILD_DIR] [CTEST_ARGUMENTS...]
# Without CTest arguments the Windows stage follows the Linux suite, on the same display.
set -euo pipefail
build=${1:-build}
shift || true
if (($#)); then
  exec "$(dirname "$0")/private-session.sh" \
    ctest --test-dir "$build" --output-on-failure -j"$(nproc)" "$@"
fi
"$(dirname "$0")/../tests/fuzz/run.sh"  # sanitizer builds: unit tests under ASan/UBSan, fuzzers
windows_stage=$(cd "$(dirname "$0")/.." && pwd)/tests/windows/run.sh
exec "$(dirname "$0")/private-session.sh" bash -c \
  'ctest --test-dir "$1" --output-on-failure -j"$2" && "$3" "$1"' \
  run-tests "$build" "$(nproc)" "$windows_stage"
