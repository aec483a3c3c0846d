#!/usr/bin/env bash
# Builds the installable packages of a built tree into BUILD/packages, as many of them as the
# configuration's bundle settings ask for: the Debian and RPM packages (CPack) and the AppImage
# here; the Windows installers come from the Windows build. Details go to logs; each step prints
# one line.
set -euo pipefail
build=$(realpath "${1:-build}")
mkdir -p "$build/packages"
log="$build/packages/cpack.log"
seconds() { echo $((($(date +%s%N) - $1) / 1000000000)); }

cmake --build "$build" --target bundle_plan >"$build/packages/plan.log" 2>&1 \
  || { cat "$build/packages/plan.log" >&2; exit 1; }
kinds=$("$build/packaging/bundle_plan")
wants() { grep -qx "$1" <<<"$kinds"; }
echo "Packages asked for: $(echo $kinds)"

generators=()
wants deb && generators+=(DEB)
wants rpm && generators+=(RPM)
if ((${#generators[@]})); then
  start=$(date +%s%N)
  echo "Packages: ${generators[*]} (log: $log)"
  if ! (cd "$build" && cpack -G "$(IFS=';'; echo "${generators[*]}")") >"$log" 2>&1; then
    echo "CPack failed:" >&2
    tail -n 40 "$log" >&2
    exit 1
  fi
  echo "Packages: ${generators[*]} done in $(seconds "$start") s"
fi

if wants appimage; then
  start=$(date +%s%N)
  cmake --build "$build" --target appimage 2>&1 | grep -E '^(AppImage|build-appimage)' || {
    echo "AppImage failed: see $build/packaging/appimage/appimage.log" >&2
    exit 1
  }
  echo "Packages: AppImage done in $(seconds "$start") s"
fi
if wants nsis || wants msi; then
  echo "Packages: the NSIS installer and the MSI come from the Windows build" \
    "(its target installers, or packaging/windows/make-installers.sh)"
fi
for file in "$build"/packages/*.{deb,rpm,AppImage}; do
  [[ -f "$file" ]] && printf '  %-40s %10d bytes\n' "$(basename "$file")" "$(stat -c %s "$file")"
done
exit 0
