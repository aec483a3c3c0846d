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
# The desktop's default handler for web, mail and phone links and for folders is a recorder that
# appends what it is given, one line each, to $XDG_DATA_HOME/opened.txt; a scenario finds that
# file through the path plug-in's "data" folder. Nothing real is ever launched.
mkdir -p "$XDG_DATA_HOME/applications" "$XDG_CONFIG_HOME"
cat >"$scratch/record-opened" <<EOF
#!/bin/sh
printf '%s\\n' "\$1" >>"$XDG_DATA_HOME/opened.txt"
EOF
chmod +x "$scratch/record-opened"
handled="x-scheme-handler/http x-scheme-handler/https x-scheme-handler/mailto x-scheme-handler/tel inode/directory"
cat >"$XDG_DATA_HOME/applications/hull-test-recorder.desktop" <<EOF
[Desktop Entry]
Type=Application
Name=Recorder
Exec=$scratch/record-opened %u
MimeType=${handled// /;};
NoDisplay=true
EOF
{
  echo '[Default Applications]'
  for type in $handled; do echo "$type=hull-test-recorder.desktop"; done
} >"$XDG_CONFIG_HOME/mimeapps.list"
# With STATUS_WATCHER set (the tray's host scenario, on a bus of its own), a status-notifier
# watcher of ours takes tray items and writes what they show to <data folder>/status-items.jsonl.
if [[ -n "${STATUS_WATCHER:-}" ]]; then
  mkdir -p "$XDG_DATA_HOME"
  coproc WATCHER { exec "$STATUS_WATCHER" "$XDG_DATA_HOME/status-items.jsonl"; }
  watcher_pid=$WATCHER_PID
  trap 'kill "$watcher_pid" 2>/dev/null; rm -rf "$scratch"' EXIT
  read -r -t 10 ready <&"${WATCHER[0]}" || true
  if [[ "${ready:-}" != ready ]]; then
    echo "the status-notifier watcher did not start"
    exit 1
  fi
fi
cat "$(dirname "$0")/support.js" "$scenario" >"$scratch/scenario.js"
# A scenario may come with NAME.setup.sh, called as "prepare DIR" with the download folder before
# the driver starts and as "check DIR" after it ends; a failing check fails the scenario.
setup="${scenario%.test.js}.setup.sh"
if [[ -x "$setup" ]] && ! "$setup" prepare "$scratch/downloads" "$scratch/setup" >"$scratch/setup.log" 2>&1; then
  echo "--- $setup prepare failed ---"
  cat "$scratch/setup.log"
  exit 1
fi
# DRIVER_PRELOAD, when set, is preloaded into the driver alone (a fault injected into a library).
output=$(timeout "${SCENARIO_TIMEOUT:-90}" env ${DRIVER_PRELOAD:+LD_PRELOAD="$DRIVER_PRELOAD"} \
  "$driver" "$scratch/scenario.js" --downloads "$scratch/downloads" \
  --screenshot "$artifacts/$name.png" 2>"$scratch/stderr")
status=$?
echo "$output"
if [[ -x "$setup" ]] && ! "$setup" check "$scratch/downloads" "$scratch/setup" >"$scratch/setup.log" 2>&1; then
  echo "--- $setup check failed ---"
  cat "$scratch/setup.log"
  exit 1
fi
if [[ $status -ne 0 || "$output" != '{"ok":true'* ]]; then
  echo "--- driver stderr ---"
  cat "$scratch/stderr"
  exit 1
fi
