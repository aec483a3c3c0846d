#!/usr/bin/env bash
# Builds the installable packages of a built tree into BUILD/packages: the Debian and RPM packages
# (CPack) and the AppImage. Details go to logs beside them; each step prints one line.
set -euo pipefail
build=${1:-build}
mkdir -p "$build/packages"
log="$build/packages/cpack.log"

seconds() { echo $((($(date +%s%N) - $1) / 1000000000)); }

start=$(date +%s%N)
echo "Packages: Debian and RPM (log: $log)"
if ! cmake --build "$build" --target package >"$log" 2>&1; then
  echo "CPack failed:" >&2
  tail -n 40 "$log" >&2
  exit 1
fi
echo "Packages: Debian and RPM done in $(seconds "$start") s"

start=$(date +%s%N)
cmake --build "$build" --target appimage 2>&1 | grep -E '^(AppImage|build-appimage)' || {
  echo "AppImage failed: see $build/packaging/appimage/appimage.log" >&2
  exit 1
}
echo "Packages: AppImage done in $(seconds "$start") s"
for file in "$build"/packages/*.deb "$build"/packages/*.rpm "$build"/packages/*.AppImage; do
  printf '  %-40s %10d bytes\n' "$(basename "$file")" "$(stat -c %s "$file")"
done
