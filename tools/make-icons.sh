#!/bin/sh
# Renders every icon in host/icons/ from host/icons/logo.svg. The outputs are committed; run this
# again after changing the logo.
# Needs: rsvg-convert (librsvg2-bin), icotool (icoutils), png2icns (icnsutils).
set -eu

icons="$(cd "$(dirname "$0")/../host/icons" && pwd)"
logo="$icons/logo.svg"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

for tool in rsvg-convert icotool png2icns; do
  command -v "$tool" >/dev/null || { echo "make-icons: $tool is missing" >&2; exit 1; }
done

render() { rsvg-convert --width "$1" --height "$1" --format png "$logo" --output "$2"; }

for size in 16 24 32 48 64 128 256; do
  render "$size" "$work/$size.png"
done

cp "$work/32.png" "$icons/32x32.png"
cp "$work/128.png" "$icons/128x128.png"
cp "$work/256.png" "$icons/128x128@2x.png"

# Windows: the small sizes as bitmaps, 256 as an embedded PNG (as Windows expects it).
icotool --create --output "$work/icon.ico" \
  "$work/16.png" "$work/24.png" "$work/32.png" "$work/48.png" "$work/64.png" \
  --raw="$work/256.png"
cp "$work/icon.ico" "$icons/icon.ico"

# macOS: png2icns picks the icon type from each image's size. Only the classic sizes: this
# png2icns can store 256 and 512 only as raw ARGB, which those slots (PNG or JPEG 2000) do not
# allow.
png2icns "$work/icon.icns" "$work/16.png" "$work/32.png" "$work/48.png" "$work/128.png" >/dev/null
cp "$work/icon.icns" "$icons/icon.icns"

echo "make-icons: wrote 32x32.png 128x128.png 128x128@2x.png icon.ico icon.icns to $icons"
