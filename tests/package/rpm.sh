#!/usr/bin/env bash
# The RPM package: name, version, library requirements found by rpmbuild, the files in place, no
# claim on folders the system owns, and the same program as the Debian package.
source "$(dirname "$0")/common.bash"
[[ -f "$rpm" ]] || fail "no $rpm"
query() { rpm -qp "$@" "$rpm" 2>/dev/null; }
[[ $(query --qf '%{NAME} %{VERSION} %{ARCH}') == "tallvik $version x86_64" ]] \
  || fail "header: $(query --qf '%{NAME} %{VERSION} %{ARCH}')"
requires=$(query -R)
for needed in 'libwebkit2gtk-4.1.so.0()(64bit)' 'libgtk-3.so.0()(64bit)' 'libc.so.6()(64bit)'; do
  grep -qxF "$needed" <<<"$requires" || fail "does not require $needed: $requires"
done
files=$(query -l)
for path in /usr/bin/tallvik /usr/share/applications/example.tallvik.tallvik.desktop \
  /usr/share/metainfo/example.tallvik.tallvik.metainfo.xml \
  /usr/share/icons/hicolor/256x256/apps/tallvik.png /usr/share/man/man1/tallvik.1.gz; do
  grep -qxF "$path" <<<"$files" || fail "$path is not in the package"
done
# Owning these would make the package conflict with the packages that provide them.
for owned in /usr /usr/bin /usr/share /usr/share/applications /usr/share/icons \
  /usr/share/icons/hicolor /usr/share/icons/hicolor/256x256/apps /usr/share/man/man1 \
  /usr/share/metainfo; do
  grep -qxF "$owned" <<<"$files" && fail "the package claims $owned"
done

# The header keeps each file's SHA-256 (digest algorithm 8).
[[ $(query --qf '%{FILEDIGESTALGO}') == 8 ]] || fail "file digests are not SHA-256"
in_rpm=$(query --qf '[%{FILENAMES} %{FILEDIGESTS}\n]' | sed -n 's|^/usr/bin/tallvik ||p')
in_deb=$(dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/bin/tallvik | sha256sum | cut -d' ' -f1)
[[ "$in_rpm" == "$in_deb" ]] || fail "the RPM and Debian packages carry different programs"
echo ok
