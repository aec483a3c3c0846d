#!/usr/bin/env bash
# The Debian package: computed dependencies, the files in place, lintian clean; the program
# unpacked from it into a throwaway root opens its window and closes with status 0.
source "$(dirname "$0")/common.bash"
[[ -f "$deb" ]] || fail "no $deb"
field() { dpkg-deb -f "$deb" "$1"; }
[[ "$(field Package) $(field Version) $(field Architecture)" == "tallvik $version amd64" ]] \
  || fail "control: $(field Package) $(field Version) $(field Architecture)"
depends=$(field Depends)
# dpkg-shlibdeps writes the versioned names of the packages holding the linked libraries.
for needed in "libwebkit2gtk-4.1-0 (>=" "libgtk-3-0 (>=" "libc6 (>=" "libbrotli1 (>="; do
  grep -qF "$needed" <<<"$depends" || fail "Depends lacks $needed: $depends"
done
contents=$(dpkg-deb -c "$deb")
for path in usr/bin/tallvik usr/share/applications/example.tallvik.tallvik.desktop \
  usr/share/metainfo/example.tallvik.tallvik.metainfo.xml \
  usr/share/icons/hicolor/32x32/apps/tallvik.png usr/share/icons/hicolor/128x128/apps/tallvik.png \
  usr/share/icons/hicolor/256x256/apps/tallvik.png usr/share/man/man1/tallvik.1.gz \
  usr/share/doc/tallvik/copyright usr/share/doc/tallvik/changelog.gz; do
  grep -q " \./$path\$" <<<"$contents" || fail "$path is not in the package"
done
grep -q '^-rwxr-xr-x root/root .* \./usr/bin/tallvik$' <<<"$contents" \
  || fail "usr/bin/tallvik is not an executable owned by root"
lintian --fail-on error,warning "$deb" >"$scratch/lintian" 2>&1 || fail "lintian: $(cat "$scratch/lintian")"
out=$(grep -v "running with root privileges" "$scratch/lintian")
[[ -z "$out" ]] || fail "lintian: $out"

dpkg -x "$deb" "$scratch/root"
open_window_and_close "$scratch/root/usr/bin/tallvik"
echo ok
