#!/usr/bin/env bash
# The download folder of page-save-names: entries standing under the names its saves want (files,
# a folder, links to a file and to a folder, dangling links, every numbered name of one invoice),
# none of which a save may replace, follow or change.
#   page-save-names.setup.sh prepare|check DOWNLOADS PRIVATE
# "prepare" fills DOWNLOADS (link targets go to PRIVATE); "check" fails when any entry made by
# "prepare" changed, or anything appeared where a link points.
set -euo pipefail
mode=$1 dir=$2 private=$3

export LC_ALL=C
describe() {  # one line per entry (name, type, link target, size, modification time), then
  # the contents of every regular file
  (cd "$1" && find . -mindepth 1 -printf '%P|%y|%l|%s|%T@\n' | sort &&
    find . -mindepth 1 -type f -exec sha256sum {} + | sort)
}

case $mode in
prepare)
  mkdir -p "$dir" "$private/outside"
  echo target >"$private/outside/target.json"
  echo existing >"$dir/faktura-2026-001.json"
  ln -s "$private/outside/target.json" "$dir/faktura-link.json"
  ln -s "$private/outside/missing.json" "$dir/faktura-dangling.json"
  mkdir "$dir/faktura-dir.json"
  echo inside >"$dir/faktura-dir.json/inside.json"
  ln -s "$private/outside" "$dir/faktura-dirlink.json"
  ln -s "$private/outside/target.json" "$dir/escape.json"
  # The name an invoice number of 130 letters ž is cut to (8 + 121 * 2 + 5 = 255 bytes).
  ln -s "$private/outside/missing-long.json" "$dir/faktura-$(printf 'ž%.0s' $(seq 1 121)).json"
  # Every name "full" may take: its save cannot be stored.
  : >"$dir/faktura-full.json"
  for i in $(seq 1 10000); do : >"$dir/faktura-full ($i).json"; done
  describe "$dir" >"$private/downloads.before"
  describe "$private/outside" >"$private/outside.before"
  ;;
check)
  describe "$dir" >"$private/downloads.after"
  describe "$private/outside" >"$private/outside.after"
  changed=$(comm -23 <(sort "$private/downloads.before") <(sort "$private/downloads.after") | head -n 20)
  if [[ -n "$changed" ]]; then
    echo "entries of the download folder changed or went:"
    echo "$changed"
    exit 1
  fi
  if ! cmp -s "$private/outside.before" "$private/outside.after"; then
    echo "the folder the links point into changed:"
    diff "$private/outside.before" "$private/outside.after" || true
    exit 1
  fi
  ;;
esac
