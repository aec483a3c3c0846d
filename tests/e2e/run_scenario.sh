#!/usr/bin/env bash
# Runs one scenario in its own driver process with a fresh profile and download folder, keeps a
# screenshot of the window as an artifact, and passes when the driver reports ok.
set -uo pipefail
driver=$1 scenario=$2 artifacts=$3
name=$(basename "$scenario" .test.js)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/downloads" "$artifacts"
export XDG_DATA_HOME="$scratch/data" XDG_CACHE_HOME="$scratch/cache" XDG_CONFIG_HOME="$scratch/config"
export HOME="$scratch/home"
mkdir -p "$HOME"
cat "$(dirname "$0")/support.js" "$scenario" >"$scratch/scenario.js"
output=$(timeout 90 "$driver" "$scratch/scenario.js" --downloads "$scratch/downloads" \
  --screenshot "$artifacts/$name.png" 2>"$scratch/stderr")
status=$?
echo "$output"
if [[ $status -ne 0 || "$output" != '{"ok":true'* ]]; then
  echo "--- driver stderr ---"
  cat "$scratch/stderr"
  exit 1
fi
