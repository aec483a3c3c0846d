#!/usr/bin/env bash
# Builds the tree with one line of progress; the compiler's output goes to BUILD_DIR/build.log
# and is shown when the build fails.
#   scripts/build.sh BUILD_DIR JOBS [TARGET...]     (no target: everything)
set -uo pipefail
build=$1 jobs=$2
shift 2
log=$build/build.log
target_args=()
for target in "$@"; do target_args+=(--target "$target"); done
printf 'building %s (log in %s)… ' "${*:-everything}" "$log"
started=$SECONDS
if cmake --build "$build" -j"$jobs" "${target_args[@]}" >"$log" 2>&1; then
  echo "done ($((SECONDS - started)) s)"
else
  echo "FAILED, the end of $log:"
  tail -n 60 "$log"
  exit 1
fi
