#!/usr/bin/env bash
# Builds tallvik-<version>-x86_64.AppImage: an AppDir with the installed program, every library it
# needs beyond the C/C++ run-time libraries, WebKitGTK's helper programs, GIO modules and
# gdk-pixbuf loaders, packed as squashfs behind our runtime.
#
#   build-appimage.sh --build BUILD_DIR --runtime RUNTIME --source SOURCE_DIR --work DIR --output FILE
set -euo pipefail

while (($#)); do
  case $1 in
    --build) build=$2 ;;
    --runtime) runtime=$2 ;;
    --source) source=$2 ;;
    --work) work=$2 ;;
    --output) output=$2 ;;
    *) echo "build-appimage.sh: unknown argument $1" >&2; exit 2 ;;
  esac
  shift 2
done
: "${build:?}" "${runtime:?}" "${source:?}" "${work:?}" "${output:?}"

log="$work/appimage.log"
mkdir -p "$work"
: >"$log"
fail() {
  echo "build-appimage.sh: $*" >&2
  echo "--- $log ---" >&2
  tail -n 40 "$log" >&2
  exit 1
}
trap 'fail "a step failed (line $LINENO)"' ERR

multiarch=x86_64-linux-gnu
syslib=/usr/lib/$multiarch
webkit_dir=$syslib/webkit2gtk-4.1
pixbuf_dir=$syslib/gdk-pixbuf-2.0/2.10.0
appdir="$work/AppDir"
applib="$appdir/usr/lib/$multiarch"
start=$(date +%s%N)
echo "AppImage: building the AppDir (log: $log)"

rm -rf "$appdir"
cmake --install "$build" --prefix "$appdir/usr" --strip >>"$log" 2>&1
# The AppDir is not a system install: no manual page or Debian documentation inside.
rm -rf "$appdir/usr/share/man" "$appdir/usr/share/doc"
mkdir -p "$applib"

# ---- WebKitGTK's helper programs and the code they load ----
mkdir -p "$applib/webkit2gtk-4.1/injected-bundle"
for helper in WebKitWebProcess WebKitNetworkProcess WebKitGPUProcess; do
  if [[ -e $webkit_dir/$helper ]]; then
    install -m 0755 "$webkit_dir/$helper" "$applib/webkit2gtk-4.1/"
  fi
done
install -m 0644 "$webkit_dir"/injected-bundle/*.so "$applib/webkit2gtk-4.1/injected-bundle/"
mkdir -p "$appdir/usr/share/locale"
for catalogue in /usr/share/locale/*/LC_MESSAGES/WebKitGTK-4.1.mo; do
  target="$appdir${catalogue}"
  mkdir -p "$(dirname "$target")"
  install -m 0644 "$catalogue" "$target"
done

# ---- GIO modules, with their cache ----
mkdir -p "$applib/gio/modules"
install -m 0644 "$syslib"/gio/modules/*.so "$applib/gio/modules/"
gio-querymodules "$applib/gio/modules" >>"$log" 2>&1

# ---- gdk-pixbuf loaders, with a cache that names them relative to usr/ ----
mkdir -p "$applib/gdk-pixbuf-2.0/2.10.0/loaders"
install -m 0644 "$pixbuf_dir"/loaders/*.so "$applib/gdk-pixbuf-2.0/2.10.0/loaders/"
"$syslib/gdk-pixbuf-2.0/gdk-pixbuf-query-loaders" "$applib"/gdk-pixbuf-2.0/2.10.0/loaders/*.so \
  2>>"$log" | sed "s|\"$appdir/usr/|\"|" >"$applib/gdk-pixbuf-2.0/2.10.0/loaders.cache"
grep -q '^"lib/' "$applib/gdk-pixbuf-2.0/2.10.0/loaders.cache" || fail "empty pixbuf loader cache"

# ---- GSettings schemas GTK reads (the file chooser's settings among them) ----
mkdir -p "$appdir/usr/share/glib-2.0/schemas"
install -m 0644 /usr/share/glib-2.0/schemas/org.gtk.Settings.*.gschema.xml \
  "$appdir/usr/share/glib-2.0/schemas/"
glib-compile-schemas "$appdir/usr/share/glib-2.0/schemas" >>"$log" 2>&1

# ---- every library these programs and modules load ----
# The C and C++ run-time libraries are part of every system and must match its loader; they
# stay out. Graphics drivers, X client libraries and fontconfig go to host-fallback/, which
# AppRun uses only on a system without them.
base_system='^(ld-linux-x86-64|libc|libm|libdl|libpthread|librt|libresolv|libutil|libanl|libstdc\+\+|libgcc_s)\.so'
host_side='^(libEGL|libGL|libGLX|libGLdispatch|libGLESv2|libgbm|libdrm.*|libX11|libX11-xcb|libxcb.*|libXau|libXdmcp|libwayland-.*|libxshmfence|libfontconfig|libfreetype|libexpat)\.so'
mkdir -p "$applib/host-fallback"
mapfile -t elves < <(find "$appdir/usr/bin" "$applib" -type f \( -name '*.so*' -o -perm -u+x \) \
  -exec sh -c 'head -c 4 "$1" | grep -q "ELF" && echo "$1"' _ {} \;)
declare -A bundled=()
for elf in "${elves[@]}"; do
  while read -r soname arrow path _; do
    [[ $arrow == "=>" && $path == /* ]] || continue
    [[ $soname =~ $base_system ]] && continue
    [[ -n ${bundled[$soname]:-} ]] && continue
    bundled[$soname]=1
    destination="$applib"
    [[ $soname =~ $host_side ]] && destination="$applib/host-fallback"
    install -m 0644 "$(readlink -f "$path")" "$destination/$soname"
  done < <(LD_LIBRARY_PATH="$applib" ldd "$elf" 2>>"$log")
done
# libepoxy opens the GL ES library by name at run time, so no ELF file lists it.
for soname in libGLESv2.so.2; do
  install -m 0644 "$(readlink -f "$syslib/$soname")" "$applib/host-fallback/$soname"
  bundled[$soname]=1
done
echo "bundled ${#bundled[@]} libraries" >>"$log"
strip --strip-unneeded "$applib"/*.so* "$applib"/host-fallback/*.so* >>"$log" 2>&1 || true
missing=$(LD_LIBRARY_PATH="$applib:$applib/host-fallback" ldd "$appdir/usr/bin/tallvik" | grep -c "not found" || true)
[[ $missing == 0 ]] || fail "tallvik has $missing unresolved libraries"

# ---- WebKitGTK looks for its helpers at a compiled-in absolute path. The bundled copy gets a
# relative path of the same length instead, which AppRun resolves by working from usr/.
compiled=$webkit_dir
relative="././/${webkit_dir#/usr/}"
((${#compiled} == ${#relative})) || fail "path lengths differ"
before=$(grep -c -a -F "$compiled" "$applib/libwebkit2gtk-4.1.so.0" || true)
((before > 0)) || fail "libwebkit2gtk-4.1.so.0 does not name $compiled"
OLD="$compiled" NEW="$relative" perl -0777 -pi -e 's/\Q$ENV{OLD}\E/$ENV{NEW}/g' \
  "$applib/libwebkit2gtk-4.1.so.0"
after=$(grep -c -a -F "$compiled" "$applib/libwebkit2gtk-4.1.so.0" || true)
((after == 0)) || fail "the helper path is still in libwebkit2gtk-4.1.so.0"
echo "helper path changed in $before places" >>"$log"
mkdir -p "$applib/gstreamer-1.0"

# ---- the AppDir's own entry point, desktop entry and icon ----
install -m 0755 "$source/packaging/appimage/AppRun" "$appdir/AppRun"
install -m 0644 "$source/packaging/linux/example.tallvik.tallvik.desktop" "$appdir/"
install -m 0644 "$source/host/icons/128x128@2x.png" "$appdir/tallvik.png"
ln -sf tallvik.png "$appdir/.DirIcon"

# ---- pack: our runtime, its magic bytes, then the squashfs image ----
echo "AppImage: packing $(du -sh "$appdir" | cut -f1) with mksquashfs"
image="$work/AppDir.squashfs"
rm -f "$image"
# zstd decompresses fast at start-up; level 12 packs in a sixth of level 19's time for an image
# 8 % larger (measured: 104 MB in 19 s against 96 MB in 125 s on a loaded 8-core machine).
mksquashfs "$appdir" "$image" -root-owned -noappend -comp zstd -Xcompression-level 12 \
  -processors 4 >>"$log" 2>&1
tmp="$output.tmp"
cp "$runtime" "$tmp"
strip "$tmp"
# Tools recognise an AppImage of type 2 by "AI" and the type at offset 8 of the ELF header.
printf 'AI\002' | dd of="$tmp" bs=1 seek=8 conv=notrunc status=none
runtime_size=$(stat -c %s "$tmp")
cat "$image" >>"$tmp"
chmod 0755 "$tmp"
offset=$("$tmp" --appimage-offset)
[[ $offset == "$runtime_size" ]] || fail "the runtime finds the image at $offset, not $runtime_size"
mv "$tmp" "$output"
end=$(date +%s%N)
echo "AppImage: $output ($(stat -c %s "$output") bytes, $(((end - start) / 1000000000)) s)"
