# Shared by the process-level checks: a private profile and paths to the built programs.
set -uo pipefail
: "${BUILD_DIR:?}" "${SOURCE_DIR:?}"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export XDG_DATA_HOME="$scratch/data" XDG_CACHE_HOME="$scratch/cache" HOME="$scratch/home"
mkdir -p "$HOME"
fail() {
  echo "FAIL: $*"
  [[ -f "$scratch/stderr" ]] && { echo "--- stderr ---"; cat "$scratch/stderr"; }
  exit 1
}
