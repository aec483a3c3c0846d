#!/usr/bin/env bash
# Makes the Windows installers of a built tallvik.exe: an NSIS installer (64-bit stub) and an MSI.
#
#   make-installers.sh EXE OUTPUT_DIR [VERSION]
# writes OUTPUT_DIR/tallvik-VERSION-x64-setup.exe and OUTPUT_DIR/tallvik-VERSION-x64.msi; logs go
# to OUTPUT_DIR/installers.log.
set -euo pipefail
exe=$(realpath "$1")
out=$(realpath -m "$2")
version=${3:-0.1.0}
here=$(cd "$(dirname "$0")" && pwd)
icon="$here/../../host/icons/icon.ico"
mkdir -p "$out"
log="$out/installers.log"
: >"$log"
[[ -f "$exe" ]] || { echo "make-installers.sh: no $exe" >&2; exit 2; }
run() {
  if ! "$@" >>"$log" 2>&1; then
    echo "make-installers.sh: $1 failed:" >&2
    tail -n 30 "$log" >&2
    exit 1
  fi
}
# wixl takes source files by names relative to the .wxs file: stage the three side by side. The
# program ships without its debugging information.
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
cp "$here/tallvik.wxs" "$stage/"
run x86_64-w64-mingw32-strip -o "$stage/tallvik.exe" "$exe"
cp "$icon" "$stage/tallvik.ico"
setup="$out/tallvik-$version-x64-setup.exe"
msi="$out/tallvik-$version-x64.msi"
run makensis -V2 -INPUTCHARSET UTF8 "-DEXE=$stage/tallvik.exe" "-DICON=$icon" "-DVERSION=$version" \
  "-DOUTFILE=$setup" "$here/tallvik.nsi"
run wixl -a x64 -D Exe=tallvik.exe -D Icon=tallvik.ico -D "Version=$version" -o "$msi" \
  "$stage/tallvik.wxs"
echo "Installers: $(basename "$setup") ($(stat -c %s "$setup") bytes)," \
  "$(basename "$msi") ($(stat -c %s "$msi") bytes)"
