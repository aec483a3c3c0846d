#!/usr/bin/env bash
# Installs what the build and the tests need and is not there yet: Debian packages through
# apt-get, front-end packages through `npm ci`. With --bench, also what the benchmarks need.
# Each step prints one line; its full log goes to build/install-deps.log and is shown only when
# the step fails.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  build-essential cmake pkg-config
  libgtk-3-dev libwebkit2gtk-4.1-dev libsoup-3.0-dev
  libbrotli-dev nlohmann-json3-dev libgtest-dev googletest
  libx11-dev libxtst-dev libxcomposite-dev xvfb xauth dbus-daemon openssl
  fonts-dejavu-core
  clang libclang-rt-14-dev llvm
  # run time of the tray (loaded when a page makes a tray icon) and the bus its tests run on
  libayatana-appindicator3-1 dbus
  # the Windows build and its checks under Wine
  g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 wine wine64 icoutils dpkg-dev
  # packages: Debian, RPM, the AppImage (its runtime links FUSE and the squashfs decompressors
  # statically) and the test root it runs in
  fakeroot lintian rpm nsis wixl desktop-file-utils appstream file
  squashfs-tools libsquashfuse-dev libfuse3-dev fuse3 liblz4-dev liblzo2-dev zlib1g-dev
  liblzma-dev libzstd-dev debootstrap
)
[[ "${1:-}" == "--bench" ]] && packages+=(libbenchmark-dev libxdamage-dev)
command -v node >/dev/null 2>&1 || packages+=(nodejs)
command -v npm >/dev/null 2>&1 || packages+=(npm)

mkdir -p build
log=build/install-deps.log
# run WHAT COMMAND...: runs one step with its output in the log; on failure shows the log.
run() {
  local what=$1
  shift
  echo "--- $what: $*" >>"$log"
  if ! "$@" >>"$log" 2>&1; then
    echo "failed: $what; its log ($log):" >&2
    cat "$log" >&2
    exit 1
  fi
}

missing=()
for package in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$package")
done
if ((${#missing[@]})); then
  : >"$log"
  # The variable has to reach apt-get through sudo, which drops the caller's environment.
  as_root=(env DEBIAN_FRONTEND=noninteractive)
  if [[ $(id -u) -ne 0 ]]; then
    sudo -v  # asks for the password here, not inside the hidden log
    as_root=(sudo "${as_root[@]}")
  fi
  noun=packages
  ((${#missing[@]} > 1)) || noun=package
  echo "installing ${#missing[@]} Debian $noun (this can take a few minutes)…"
  run "package lists" "${as_root[@]}" apt-get update
  run "Debian packages" "${as_root[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi

# npm writes node_modules/.package-lock.json when it installs; a lock file newer than that record
# means the installed packages may be stale.
if [[ ! -f node_modules/.package-lock.json || package-lock.json -nt node_modules/.package-lock.json ]]; then
  [[ -n "${missing[*]}" ]] || : >"$log"
  echo "installing front-end packages…"
  run "front-end packages" npm ci --no-audit --no-fund
fi
