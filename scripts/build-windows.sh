#!/usr/bin/env bash
# Cross-builds tallvik and its Windows test programs with mingw-w64.
#   scripts/build-windows.sh [NATIVE_BUILD_DIR] [OUT_DIR]
# NATIVE_BUILD_DIR (default build) supplies the generators, which always run on the build
# machine; OUT_DIR (default NATIVE_BUILD_DIR/windows) receives the libraries built for the target
# (deps/), their sources, the Windows build tree (tree/) and the logs (logs/).
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/.." && pwd)
native=$(realpath -m "${1:-build}")
out=$(realpath -m "${2:-$native/windows}")
toolchain=$source_dir/cmake/mingw-w64-x86_64.cmake
jobs=${JOBS:-4}
deps=$out/deps
logs=$out/logs
mkdir -p "$deps" "$logs"
export TALLVIK_WINDOWS_DEPS=$deps

step() {  # step NAME COMMAND...: one line of progress, the output in logs/NAME.log
  local name=$1
  shift
  local started=$SECONDS
  printf '  %-28s' "$name"
  if "$@" >"$logs/$name.log" 2>&1; then
    echo "ok ($((SECONDS - started)) s)"
  else
    echo "FAILED, log $logs/$name.log:"
    tail -n 40 "$logs/$name.log"
    exit 1
  fi
}

native_generators() {
  if [[ ! -f "$native/CMakeCache.txt" ]]; then
    cmake -S "$source_dir" -B "$native" -DCMAKE_BUILD_TYPE=RelWithDebInfo
  fi
  cmake --build "$native" -j"$jobs" --target embed_text gen_assets gen_icon
  [[ -f "$native/native-tools.cmake" ]] || cmake "$native"
}

# Debian's source package, fetched through a private sources list and state folder so the
# machine's own apt configuration stays as it is. The mirror is the one the machine uses.
brotli_source() {
  [[ -d "$out/src/brotli" ]] && return 0
  local apt=$out/apt
  mkdir -p "$apt/lists/partial" "$apt/archives/partial" "$apt/parts" "$out/src"
  local mirror
  mirror=$(grep -rhoE 'https?://[^ ]*debian\.org/debian/?( |$)' /etc/apt/sources.list.d/ \
             /etc/apt/sources.list 2>/dev/null | head -n 1 | tr -d ' ')
  mirror=${mirror:-http://deb.debian.org/debian}
  echo "source packages from $mirror"
  echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $mirror bookworm main" \
    >"$apt/sources.list"
  local options=(-o Dir::Etc::SourceList="$apt/sources.list" -o Dir::Etc::SourceParts="$apt/parts"
                 -o Dir::State::Lists="$apt/lists" -o Dir::Cache="$apt"
                 -o Dir::Cache::Archives="$apt/archives" -o APT::Sandbox::User=root)
  apt-get "${options[@]}" update
  rm -rf "$out/src/fetch" && mkdir -p "$out/src/fetch"
  (cd "$out/src/fetch" && apt-get "${options[@]}" source brotli)
  mv "$(find "$out/src/fetch" -mindepth 1 -maxdepth 1 -type d -name 'brotli-*')" "$out/src/brotli"
  rm -rf "$out/src/fetch"
}

brotli_target() {
  [[ -f "$deps/lib/libbrotlidec-static.a" ]] && return 0
  cmake -S "$out/src/brotli" -B "$out/brotli-build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DBROTLI_DISABLE_TESTS=ON
  cmake --build "$out/brotli-build" -j"$jobs" \
    --target brotlicommon-static brotlidec-static brotlienc-static
  mkdir -p "$deps/lib" "$deps/include"
  cp "$out"/brotli-build/libbrotli*-static.a "$deps/lib/"
  cp -r "$out/src/brotli/c/include/brotli" "$deps/include/"
}

googletest_target() {
  [[ -f "$deps/lib/libgtest.a" ]] && return 0
  cmake -S /usr/src/googletest -B "$out/googletest-build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$deps" -DBUILD_GMOCK=OFF
  cmake --build "$out/googletest-build" -j"$jobs"
  cmake --install "$out/googletest-build"
}

json_headers() {
  # Copied afresh only when they changed, so their times do not force a full rebuild.
  diff -rq /usr/include/nlohmann "$deps/include/nlohmann" && return 0
  mkdir -p "$deps/include"
  rm -rf "$deps/include/nlohmann"
  cp -r /usr/include/nlohmann "$deps/include/"
}

windows_tree() {
  cmake -S "$source_dir" -B "$out/tree" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTALLVIK_NATIVE_TOOLS="$native/native-tools.cmake"
  cmake --build "$out/tree" -j"$jobs"
}

echo "Windows build in $out"
step native-generators native_generators
step brotli-source brotli_source
step brotli brotli_target
step googletest googletest_target
step json-headers json_headers
step windows-build windows_tree
