#!/usr/bin/env bash
# Installs what the build and the tests need and is not there yet: Debian packages through
# apt-get, front-end packages through `npm ci`.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  build-essential cmake pkg-config
  libgtk-3-dev libwebkit2gtk-4.1-dev libsoup-3.0-dev
  libbrotli-dev nlohmann-json3-dev libgtest-dev googletest
  libx11-dev libxtst-dev libxcomposite-dev xvfb xauth openssl
  fonts-dejavu-core
  # packages: Debian, RPM, the AppImage (its runtime links FUSE and the squashfs decompressors
  # statically) and the test root it runs in
  dpkg-dev fakeroot lintian rpm desktop-file-utils appstream file
  squashfs-tools libsquashfuse-dev libfuse3-dev fuse3 liblz4-dev liblzo2-dev zlib1g-dev
  liblzma-dev libzstd-dev debootstrap
)
command -v node >/dev/null 2>&1 || packages+=(nodejs)
command -v npm >/dev/null 2>&1 || packages+=(npm)

missing=()
for package in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$package")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo=""
  [[ $(id -u) -eq 0 ]] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# npm writes node_modules/.package-lock.json when it installs; a lock file newer than that record
# means the installed packages may be stale.
if [[ ! -f node_modules/.package-lock.json || package-lock.json -nt node_modules/.package-lock.json ]]; then
  npm ci --no-audit --no-fund
fi
