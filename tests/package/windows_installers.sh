#!/usr/bin/env bash
# The Windows installers, made by packaging/windows/make-installers.sh from a small Windows
# program standing in for tallvik.exe: under Wine each installs silently, the installed program
# runs from Program Files, the Start menu has its entry, and the silent uninstall removes them.
source "$(dirname "$0")/common.bash"
for tool in wine wineserver makensis wixl x86_64-w64-mingw32-g++-posix; do
  command -v "$tool" >/dev/null || skip "$tool is not installed"
done
# The stand-in says where it runs from and ends with a status of its own.
cat >"$scratch/probe.cpp" <<'CPP'
#include <windows.h>
#include <cstdio>
int main() {
  wchar_t path[MAX_PATH];
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::printf("%ls\n", path);
  return 42;
}
CPP
x86_64-w64-mingw32-g++-posix -O2 -static -o "$scratch/tallvik.exe" "$scratch/probe.cpp" \
  || fail "cannot build the stand-in program"
"$SOURCE_DIR/packaging/windows/make-installers.sh" "$scratch/tallvik.exe" "$scratch/out" "$version" \
  >"$scratch/make.log" 2>&1 || fail "make-installers.sh: $(cat "$scratch/make.log")"
setup="$scratch/out/tallvik-$version-x64-setup.exe"
msi="$scratch/out/tallvik-$version-x64.msi"
[[ $(file -b "$setup") == "PE32+ executable"* ]] || fail "the NSIS installer is not 64-bit: $(file -b "$setup")"

export WINEPREFIX="$scratch/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
trap 'wineserver -k 2>/dev/null; rm -rf "$scratch"' EXIT
wine wineboot --init >/dev/null 2>&1
wineserver -w
drive="$WINEPREFIX/drive_c"
program="$drive/Program Files/Tallvik/tallvik.exe"
common_entry="$drive/ProgramData/Microsoft/Windows/Start Menu/Programs/Tallvik.lnk"
# Wine's msiexec puts an all-users package's shortcuts into the installing user's Start menu.
user_entry="$drive/users/$(id -un)/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Tallvik.lnk"
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\example.tallvik.tallvik'

# wineserver -w returns once every process of the prefix has ended, the uninstaller's copy of
# itself among them.
installed() {
  local kind=$1 entry=$2
  [[ -f "$program" ]] || fail "$kind: no $program"
  [[ -f "$entry" ]] || fail "$kind: no Start-menu entry ($(cd "$drive" && find . -name '*.lnk'))"
  local out status
  out=$(wine 'C:\Program Files\Tallvik\tallvik.exe' 2>/dev/null | tr -d '\r')
  status=$?
  [[ $status -eq 42 && "$out" == 'C:\Program Files\Tallvik\tallvik.exe' ]] \
    || fail "$kind: the installed program ran with status $status and said '$out'"
}
removed() {
  local kind=$1
  [[ ! -e "$program" && ! -e "$common_entry" && ! -e "$user_entry" ]] || fail "$kind: the uninstall left the program or the entry"
  [[ ! -e "$drive/Program Files/Tallvik" ]] || fail "$kind: the uninstall left the folder"
}

wine "$setup" /S >/dev/null 2>&1 || fail "NSIS: the silent install failed"
wineserver -w
installed NSIS "$common_entry"
quiet=$(wine reg query "$key" /v QuietUninstallString 2>/dev/null | tr -d '\r' |
  sed -n 's/.*REG_SZ *//p')
[[ "$quiet" == '"C:\Program Files\Tallvik\uninstall.exe" /S' ]] || fail "NSIS: uninstall entry '$quiet'"
wine 'C:\Program Files\Tallvik\uninstall.exe' /S >/dev/null 2>&1
wineserver -w
removed NSIS
wine reg query "$key" >/dev/null 2>&1 && fail "NSIS: the uninstall entry is still registered"

wine msiexec /i "$msi" /qn >/dev/null 2>&1 || fail "MSI: the silent install failed"
wineserver -w
installed MSI "$user_entry"
wine msiexec /x "$msi" /qn >/dev/null 2>&1 || fail "MSI: the silent uninstall failed"
wineserver -w
removed MSI
echo ok
