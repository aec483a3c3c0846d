#!/usr/bin/env bash
# The test of the bundling: the AppImage runs in a bare Debian 12 root (debootstrap minbase) that
# has no GTK, no WebKitGTK and no FUSE, only what every desktop has beyond minbase: the Mesa
# graphics driver and a font. Its window opens, the page is drawn, and it closes with status 0.
# The root is made once and kept under the build folder.
source "$(dirname "$0")/common.bash"
[[ -x "$appimage" ]] || fail "no executable $appimage"
[[ $(id -u) -eq 0 ]] || skip "making and entering a Debian root needs root (chroot, mounts)"
command -v debootstrap >/dev/null || skip "debootstrap is not installed"

cache="$BUILD_DIR/debian-root"
root="$cache/rootfs"
desktop_base="libegl1,libegl-mesa0,libgl1-mesa-dri,fonts-dejavu-core,fontconfig-config"
stamp="$root/.made-for-tallvik-tests"

# The mirror the machine's own apt sources use for bookworm; the public one otherwise.
mirror() {
  local uri
  uri=$(grep -hs -A3 '^URIs:' /etc/apt/sources.list.d/*.sources |
    awk '/^URIs:/ { u = $2 } /^Suites:.*bookworm( |$)/ { print u; exit }')
  [[ -z "$uri" ]] && uri=$(awk '$1 == "deb" && $3 == "bookworm" { print $2; exit }' \
    /etc/apt/sources.list 2>/dev/null)
  echo "${uri:-http://deb.debian.org/debian}"
}

if [[ ! -f "$stamp" || $(cat "$stamp") != "$desktop_base" ]]; then
  mkdir -p "$cache"
  rm -rf "$root" "$root.tmp"
  source_uri=$(mirror)
  echo "Making a Debian 12 minbase root from $source_uri (log: $cache/debootstrap.log)"
  if ! debootstrap --variant=minbase --include="$desktop_base" bookworm "$root.tmp" "$source_uri" \
    >"$cache/debootstrap.log" 2>&1; then
    if grep -qE "Failed getting release file|Couldn't download|Temporary failure resolving|Could not resolve|Connection (refused|timed out)" \
      "$cache/debootstrap.log"; then
      rm -rf "$root.tmp"
      skip "debootstrap cannot reach $source_uri: $(grep -m1 -E 'E:|W:' "$cache/debootstrap.log")"
    fi
    tail -n 30 "$cache/debootstrap.log"
    fail "debootstrap failed"
  fi
  mv "$root.tmp" "$root"
  echo "$desktop_base" >"$stamp"
fi

# The root must really lack what the AppImage brings along, or the test proves nothing.
installed=$(chroot "$root" dpkg-query -W -f='${Package}\n')
for package in libwebkit2gtk-4.1-0 libgtk-3-0 libglib2.0-0 libsoup-3.0-0 fuse3; do
  grep -qx "$package" <<<"$installed" && fail "the Debian root has $package installed"
done

work=$(mktemp -d "$root/opt/tallvik-test.XXXXXX")
trap 'rm -rf "$scratch" "$work"' EXIT
inside=${work#"$root"}
cp "$appimage" "$work/tallvik.AppImage"
xauthority=""
if [[ -n "${XAUTHORITY:-}" && -f "$XAUTHORITY" ]]; then
  cp "$XAUTHORITY" "$work/Xauthority"
  xauthority="XAUTHORITY=$inside/Xauthority"
fi

# A private mount namespace: /proc, /dev/shm and /tmp of the root vanish with the test. The
# display is reached through its abstract socket, which a chroot does not hide.
enter_root() {
  unshare --mount --propagation private bash -c '
    root=$1; shift
    mount -t proc proc "$root/proc" && mount -t tmpfs tmpfs "$root/dev/shm" &&
      mount -t tmpfs tmpfs "$root/tmp" || exit 1
    exec chroot "$root" "$@"' _ "$root" "$@"
}
open_window_and_close enter_root /usr/bin/env -i "DISPLAY=$DISPLAY" $xauthority HOME=/root \
  PATH=/usr/bin:/bin "$inside/tallvik.AppImage"
grep -q "extracting to a temporary folder" "$scratch/stderr" \
  || fail "the runtime did not fall back to extracting: $(cat "$scratch/stderr")"
echo ok
