#!/usr/bin/env bash
# The AppImage follows the type 2 format: an ELF file with "AI" 2 at offset 8, the squashfs image
# right after the section header table, zero-filled .upd_info and .sha256_sig sections; squashfs
# tools read the image, and --appimage-extract yields the AppDir with the same program as the
# Debian package and the bundled WebKitGTK pointed at its own helpers.
source "$(dirname "$0")/common.bash"
[[ -x "$appimage" ]] || fail "no executable $appimage"
[[ $(file -b "$appimage") == "ELF 64-bit LSB"* ]] || fail "not an ELF file: $(file -b "$appimage")"
[[ $(od -An -tx1 -j8 -N3 "$appimage" | tr -d ' ') == 414902 ]] || fail "no AppImage type 2 magic"

number() { od -An -tu"$2" -j"$1" -N"$2" "$appimage" | tr -d ' '; }
offset=$(($(number 40 8) + $(number 58 2) * $(number 60 2)))
[[ $(dd if="$appimage" bs=1 skip="$offset" count=4 status=none) == hsqs ]] \
  || fail "no squashfs image at $offset, the end of the ELF part"
[[ $("$appimage" --appimage-offset) == "$offset" ]] || fail "the runtime finds another offset"
for section in .upd_info .sha256_sig; do
  read -r start size < <(readelf -SW "$appimage" | sed 's/^ *\[ *[0-9]*\] *//' |
    awk -v s="$section" '$1 == s { print $4, $5 }')
  [[ -n "$start" ]] || fail "no $section section"
  start=$((16#$start)) size=$((16#$size))
  ((size > 0)) || fail "empty $section section"
  [[ $(dd if="$appimage" bs=1 skip="$start" count="$size" status=none | tr -d '\0' | wc -c) == 0 ]] \
    || fail "$section is not zero-filled"
done
listing=$(unsquashfs -o "$offset" -l "$appimage" 2>&1) || fail "unsquashfs cannot read it: $listing"
grep -qx "squashfs-root/AppRun" <<<"$listing" || fail "unsquashfs finds no AppRun"

(cd "$scratch" && "$appimage" --appimage-extract >/dev/null) || fail "--appimage-extract failed"
root="$scratch/squashfs-root"
lib="$root/usr/lib/x86_64-linux-gnu"
[[ -x "$root/AppRun" ]] || fail "no executable AppRun"
out=$(desktop-file-validate "$root/example.tallvik.tallvik.desktop" 2>&1) && [[ -z "$out" ]] \
  || fail "desktop entry: $out"
[[ $(file -bL "$root/.DirIcon") == "PNG image data, 256 x 256,"* ]] || fail ".DirIcon: $(file -bL "$root/.DirIcon")"
for helper in WebKitWebProcess WebKitNetworkProcess; do
  [[ -x "$lib/webkit2gtk-4.1/$helper" ]] || fail "no $helper"
done
[[ -f "$lib/webkit2gtk-4.1/injected-bundle/libwebkit2gtkinjectedbundle.so" ]] || fail "no injected bundle"
[[ -f "$lib/gio/modules/giomodule.cache" ]] || fail "no GIO module cache"
grep -q '^"lib/x86_64-linux-gnu/gdk-pixbuf-2.0/2.10.0/loaders/libpixbufloader-svg.so"' \
  "$lib/gdk-pixbuf-2.0/2.10.0/loaders.cache" || fail "the pixbuf loader cache does not name the bundled loaders"
grep -qaF /usr/lib/x86_64-linux-gnu/webkit2gtk-4.1 "$lib/libwebkit2gtk-4.1.so.0" \
  && fail "the bundled WebKitGTK still looks for its helpers under /usr"
# Extracting over a folder someone prepared never writes through its symbolic links.
mkdir -p "$scratch/planted/squashfs-root" "$scratch/outside"
echo untouched >"$scratch/outside/AppRun"
ln -s "$scratch/outside" "$scratch/planted/squashfs-root/usr"
ln -s "$scratch/outside/AppRun" "$scratch/planted/squashfs-root/AppRun"
(cd "$scratch/planted" && "$appimage" --appimage-extract >/dev/null 2>&1) \
  && fail "--appimage-extract went through a planted link"
[[ $(ls "$scratch/outside") == AppRun && $(cat "$scratch/outside/AppRun") == untouched ]] \
  || fail "--appimage-extract wrote outside its folder: $(ls "$scratch/outside")"

dpkg -x "$deb" "$scratch/deb"
cmp -s "$root/usr/bin/tallvik" "$scratch/deb/usr/bin/tallvik" \
  || fail "the AppImage and the Debian package carry different programs"
echo ok
