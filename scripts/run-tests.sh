#!/usr/bin/env bash
# Runs the tests of a built tree, on a private display and session bus (never the user's):
#   scripts/run-tests.sh [BUILD_DIR] [CTEST_ARGUMENTS...]
# Without CTest arguments the later stages follow the Linux suite: the Windows build under Wine
# on the same display, then the sanitizer builds (unit tests under ASan/UBSan, the fuzzers).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build}
shift || true
if (($#)); then
  exec "$here/scripts/private-session.sh" \
    ctest --test-dir "$build" --output-on-failure -j"$(nproc)" "$@"
fi
"$here/scripts/private-session.sh" bash -c \
  'ctest --test-dir "$1" --output-on-failure -j"$2" && "$3" "$1"' \
  run-tests "$build" "$(nproc)" "$here/tests/windows/run.sh"
exec "$here/tests/fuzz/run.sh"
