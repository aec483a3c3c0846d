#!/usr/bin/env bash
# `cmake --install` lays tallvik out as a desktop program: the program, a valid desktop entry and
# AppStream file named after the identifier, and the hicolor icons at their real sizes.
source "$(dirname "$0")/common.bash"
prefix="$scratch/prefix"
cmake --install "$BUILD_DIR" --prefix "$prefix" >"$scratch/install.log" 2>&1 \
  || fail "install failed: $(cat "$scratch/install.log")"
desktop="$prefix/share/applications/example.tallvik.tallvik.desktop"
metainfo="$prefix/share/metainfo/example.tallvik.tallvik.metainfo.xml"
[[ -x "$prefix/bin/tallvik" ]] || fail "no bin/tallvik"
[[ -f "$desktop" && -f "$metainfo" ]] || fail "desktop entry or AppStream file missing"
out=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate: $out"
[[ -z "$out" ]] || fail "desktop-file-validate: $out"
out=$(appstreamcli validate --no-net "$metainfo" 2>&1) || fail "appstreamcli: $out"

entry() { sed -n "s/^$1=//p" "$desktop"; }
[[ $(entry Name) == Tallvik ]] || fail "Name=$(entry Name)"
[[ $(entry Categories) == "Office;Finance;" ]] || fail "Categories=$(entry Categories)"
[[ $(entry Exec) == tallvik* ]] || fail "Exec=$(entry Exec)"
icon=$(entry Icon)
grep -q "<launchable type=\"desktop-id\">example.tallvik.tallvik.desktop</launchable>" "$metainfo" \
  || fail "the AppStream file does not launch the desktop entry"
grep -q "<release version=\"$version\"" "$metainfo" || fail "no release $version in AppStream"
for size in 32 128 256; do
  file="$prefix/share/icons/hicolor/${size}x${size}/apps/$icon.png"
  [[ -f "$file" ]] || fail "no ${size}px icon named $icon"
  [[ $(file -b "$file") == "PNG image data, $size x $size,"* ]] || fail "$file: $(file -b "$file")"
done
echo ok
