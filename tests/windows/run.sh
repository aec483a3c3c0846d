#!/usr/bin/env bash
# The Windows stage of the tests: cross-builds tallvik into BUILD_DIR/windows, boots a fresh Wine
# prefix there and runs the Windows checks in it, on the display the caller gives (make test
# starts a private Xvfb). One line of progress per phase; logs under BUILD_DIR/windows/logs.
#   tests/windows/run.sh [BUILD_DIR [PHASE...]]
# Naming phases runs only those, in the existing prefix when there is one (for working on them).
# Escape on the "Error" dialog is not checked: Wine's task dialog does not close on Escape.
set -uo pipefail

# Waits until FILE holds a line matching PATTERN, woken by the file's changes (tail -F), at most
# SECONDS; the caller then checks what arrived. The follower is stopped as soon as the reader has
# what it waited for (in a plain pipe it would live on until the file changed again).
appears() {
  following "$3" -n +1 "$2" grep -q -m1 -- "$1"
}
# Waits until FILE holds anything at all (a last line may lack its line end), at most SECONDS.
filled() {
  following "$2" -c +1 "$1" head -c1
}
# following SECONDS TAIL_FROM FILE READER...: READER reads FILE as it grows.
following() {
  local seconds=$1 from=("$2" "$3") file=$4 fd follower
  shift 4
  exec {fd}< <(exec timeout "$seconds" tail -F "${from[@]}" "$file" 2>/dev/null)
  follower=$!
  "$@" <&"$fd" >/dev/null || true
  kill "$follower" 2>/dev/null
  exec {fd}<&-
}
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
build=$(realpath -m "${1:-build}")
shift $(($# > 0 ? 1 : 0))
only=("$@")
out=$build/windows
tree=$out/tree
logs=$out/logs
scratch=$out/scratch
[[ -n "${DISPLAY:-}" ]] || { echo "tests/windows/run.sh needs a display (make test starts Xvfb)"; exit 1; }

export WINEPREFIX=$out/prefix WINEARCH=win64 WINEDEBUG=-all
# No Mono or Gecko: nothing here uses them, and installing them would ask on screen.
export WINEDLLOVERRIDES="mscoree,mshtml="
stage_started=$SECONDS
failures=0

echo "Windows stage (Wine $(wine --version 2>/dev/null))"
# ---- build ---------------------------------------------------------------------------------
build_started=$SECONDS
"$source_dir/scripts/build-windows.sh" "$build" "$out" || exit 1
build_seconds=$((SECONDS - build_started))

# ---- helpers ---------------------------------------------------------------------------------
wine_path() { echo "Z:${1//\//\\}"; }

# phase NAME FUNCTION: runs a group of checks; a check fails by calling `fail`.
phase() {
  local name=$1 function=$2 started=$SECONDS
  if ((${#only[@]})) && [[ " ${only[*]} " != *" $name "* ]]; then
    [[ $name != prefix || -d "$WINEPREFIX" ]] && return 0
  fi
  printf '  %-28s' "$name"
  phase_log=$logs/$name.log
  : >"$phase_log"
  # A failed check may leave its program waiting on a window: end what the phase started.
  if (trap 'kill $(jobs -p) 2>/dev/null' EXIT; "$function" >>"$phase_log" 2>&1); then
    echo "ok ($((SECONDS - started)) s)"
  else
    echo "FAILED, log $phase_log:"
    tail -n 30 "$phase_log" | sed 's/^/    /'
    failures=$((failures + 1))
  fi
}

fail() {
  echo "FAIL: $*"
  exit 1
}

# start NAME PROGRAM ARGS...: runs a Windows program in the background, its standard output
# and error (carriage returns dropped) in scratch/NAME.out and scratch/NAME.err; sets `pid`.
start() {
  local name=$1
  shift
  wine "$@" >"$scratch/$name.out" 2>"$scratch/$name.raw-err" &
  pid=$!
}

# finish NAME SECONDS: waits for the program started last; sets `status` (124 on time-out).
finish() {
  local name=$1 seconds=$2
  if timeout "$seconds" tail --pid="$pid" -f /dev/null; then
    wait "$pid"
    status=$?
  else
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    status=124
  fi
  tr -d '\r' <"$scratch/$name.raw-err" >"$scratch/$name.err"
  echo "--- $name: status $status; standard error:"
  cat "$scratch/$name.err"
}

probe() { wine "$tree/tests/probe.exe" "$@" | tr -d '\r'; }

expect_line() {  # expect_line FILE LINE: FILE has exactly that line
  grep -qxF -- "$2" "$1" || fail "no line '$2' in $1: $(cat "$1")"
}

# The registry keys the WebView2 run time is detected by.
client='Microsoft\EdgeUpdate\Clients\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}'
machine_key="HKLM\\SOFTWARE\\WOW6432Node\\$client"
user_key="HKCU\\Software\\$client"
set_runtime() {  # set_runtime MACHINE_PV USER_PV: "-" leaves that key out, "novalue" a key without pv
  wine reg delete "$machine_key" /f >/dev/null 2>&1
  wine reg delete "$user_key" /f >/dev/null 2>&1
  local key value
  for pair in "$machine_key=$1" "$user_key=$2"; do
    key=${pair%%=*}
    value=${pair#*=}
    [[ "$value" == "-" ]] && continue
    # The status tells reg's own refusal (1) from wine not running it; seen once, unexplained.
    if [[ "$value" == "novalue" ]]; then
      wine reg add "$key" /f >/dev/null || fail "cannot add $key (status $?)"
    else
      wine reg add "$key" /v pv /t REG_SZ /d "$value" /f >/dev/null || fail "cannot set $key (status $?)"
    fi
  done
}

# ---- phases ----------------------------------------------------------------------------------
boot_prefix() {
  wineserver -k 2>/dev/null
  rm -rf "$WINEPREFIX"
  wine wineboot --init || fail "wineboot failed"
  wineserver -w
  # The "browser" is our recorder, for both schemes.
  local recorder
  recorder=$(wine_path "$tree/tests/record_url.exe")
  for scheme in http https; do
    wine reg add "HKCR\\$scheme\\shell\\open\\command" /ve /d "\"$recorder\" \"%1\"" /f ||
      fail "cannot register the recording browser"
  done
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 96 /f ||
    fail "cannot set the display scale"
}

unit_tests() {
  wine "$tree/tests/unit_tests.exe" --gtest_brief=1 || fail "unit tests failed"
}

static_checks() {
  local exe=$tree/tallvik.exe headers
  headers=$(x86_64-w64-mingw32-objdump -p "$exe") || fail "objdump cannot read $exe"
  grep -q "^Subsystem.*(Windows GUI)" <<<"$headers" || fail "not a GUI program"
  # Only DLLs that every Windows has; nothing that may be missing (the WebView2 loader, or the
  # compiler's run-time DLLs) may stop the program before it can say what is missing.
  local dll
  while read -r dll; do
    case "${dll,,}" in
      kernel32.dll | user32.dll | gdi32.dll | comctl32.dll | shell32.dll | advapi32.dll | \
        ole32.dll | shcore.dll | msvcrt.dll) ;;
      *) fail "imports $dll" ;;
    esac
  done < <(sed -n 's/^\s*DLL Name: //p' <<<"$headers")
  echo "$headers" | grep "DLL Name"

  # The icon group: the images of host/icons/icon.ico, the 16 x 16 one byte for byte.
  wrestool -x --type=14 -o "$scratch/group.ico" "$exe" || fail "no icon group"
  diff <(icotool -l "$scratch/group.ico") <(icotool -l "$source_dir/host/icons/icon.ico") ||
    fail "the icon group's images differ from icon.ico"
  icotool -x -w 16 -h 16 -o "$scratch/group-16.png" "$scratch/group.ico"
  icotool -x -w 16 -h 16 -o "$scratch/source-16.png" "$source_dir/host/icons/icon.ico"
  cmp "$scratch/group-16.png" "$scratch/source-16.png" || fail "16 x 16 image differs"

  # The version block, read as the UTF-16 it is: the maker's name shows the UTF-8 code page.
  wrestool -x --type=16 --raw "$exe" | iconv -c -f UTF-16LE -t UTF-8 | tr -c '[:print:]\200-\377' '\n' |
    grep -v '^$' >"$scratch/version.txt"
  cat "$scratch/version.txt"
  for line in ProductName tallvik ProductVersion 0.1.0 FileVersion CompanyName "Ing. Jana Vzorová"; do
    expect_line "$scratch/version.txt" "$line"
  done

  # The manifest: common controls 6, per-monitor DPI awareness v2, UTF-8 code page.
  wrestool -x --type=24 --raw "$exe" >"$scratch/manifest.xml" || fail "no manifest"
  cmp "$scratch/manifest.xml" "$source_dir/host/windows/tallvik.manifest" ||
    fail "the manifest is not host/windows/tallvik.manifest"
  grep -q 'name="Microsoft.Windows.Common-Controls" version="6.0.0.0"' "$scratch/manifest.xml" ||
    fail "no common controls 6"
  grep -q '<dpiAwareness[^>]*>PerMonitorV2</dpiAwareness>' "$scratch/manifest.xml" ||
    fail "not per-monitor DPI aware (v2)"
  grep -q '<activeCodePage[^>]*>UTF-8</activeCodePage>' "$scratch/manifest.xml" ||
    fail "no UTF-8 code page"
}

startup_failures() {
  start bad_version "$tree/tests/start_bad_version.exe"
  finish bad_version 60
  [[ $status -eq 101 ]] || fail "bad version: status $status, expected 101"
  local report line
  report=$(grep -n "^thread 'tallvik-create-generated-context' failed at " "$scratch/bad_version.err" | cut -d: -f1)
  line=$(grep -nx "the generated application context failed during its creation" "$scratch/bad_version.err" | cut -d: -f1)
  [[ -n "$report" && -n "$line" ]] || fail "bad version: report or context-failure line missing"
  ((report < line)) || fail "bad version: the context-failure line came first"
  grep -q "^an unexpected error occurred: " "$scratch/bad_version.err" || fail "bad version: no parse error"

  # The address-space limit is lowered once the program runs (not while Wine still loads it),
  # then it may start.
  rm -f "$scratch/go"
  start no_thread "$tree/tests/start_without_thread.exe" "$(wine_path "$scratch/go")"
  appears waiting "$scratch/no_thread.out" 30
  grep -q waiting "$scratch/no_thread.out" || fail "no thread: the program did not start"
  local size
  size=$(ps -o vsz= -p "$pid" | tr -d ' ')
  prlimit --pid "$pid" --as=$(((size + 4096) * 1024)) || fail "cannot lower the limit"
  touch "$scratch/go"
  finish no_thread 60
  [[ $status -eq 101 ]] || fail "no thread: status $status, expected 101"
  grep -q "^thread 'main' failed at " "$scratch/no_thread.err" || fail "no thread: no report naming main"
  grep -q "^unable to create thread with 8MiB stack: ." "$scratch/no_thread.err" ||
    fail "no thread: no message with the system's detail"
}

# window DPI: the main window at that scale, then closed by the user.
window_at() {
  local dpi=$1 width=$2 height=$3
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null
  start "window_$dpi" "$tree/tests/open_window.exe"
  probe window 30 >"$scratch/window_$dpi.txt" || fail "no main window at $dpi DPI"
  cat "$scratch/window_$dpi.txt"
  expect_line "$scratch/window_$dpi.txt" "client=${width}x${height}"
  expect_line "$scratch/window_$dpi.txt" "title=$expected_title"
  expect_line "$scratch/window_$dpi.txt" "frame=resizable minimizable maximizable closable"
  expect_line "$scratch/window_$dpi.txt" "state=normal"
  probe close-window 10 || fail "could not close the window"
  finish "window_$dpi" 60
  [[ $status -eq 0 ]] || fail "status $status after closing the window, expected 0"
  tr -d '\r' <"$scratch/window_$dpi.out" >"$scratch/window_$dpi.icon"
  expect_line "$scratch/window_$dpi.icon" "small-icon=16x16 same"
}

expected_title="Tallvik 0.1.0 - tallvik.example - Ing. Jana Vzorová, účtovníčka"
main_window() {
  window_at 96 800 600
  window_at 120 1000 750
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 96 /f >/dev/null
}

runtime_detection() {
  local machine user expected got
  # machine pv | user pv | what the version query answers
  while IFS='|' read -r machine user expected; do
    set_runtime "$machine" "$user"
    got=$(wine "$tree/tests/webview_version.exe" | tr -d '\r')
    echo "machine=$machine user=$user -> $got"
    [[ "$got" == "$expected" ]] || fail "machine '$machine', user '$user': got $got, expected $expected"
  done <<'EOF'
-|-|none
novalue|novalue|none
120.0.2210.91|-|120.0.2210.91
-|119.0.2151.58|119.0.2151.58
120.0.2210.91|119.0.2151.58|120.0.2210.91
|-|none
0.0.0.0|-|none
-||none
-|0.0.0.0|none
|119.0.2151.58|119.0.2151.58
0.0.0.0|119.0.2151.58|119.0.2151.58
EOF
  set_runtime - -
}

# The dialog's controls as the probe lists them, which must be exactly these.
expected_dialog() {
  cat <<'EOF'
title=Error
owner=none
control=Static id=0 text=
icon=present
control=SysLink id=0 text=Could not find the WebView2 Runtime.||Make sure it is installed or download it from <A HREF="https://developer.microsoft.com/en-us/microsoft-edge/webview2/">https://developer.microsoft.com/en-us/microsoft-edge/webview2/</A>||You may have it installed on another user account, but it is not available for this one.
control=Button id=1 text=OK
EOF
}

expect_setup_failure() {  # expect_setup_failure NAME: status 101 and one report about the run time
  [[ $status -eq 101 ]] || fail "$1: status $status, expected 101"
  [[ $(grep -c "failed at" "$scratch/$1.err") -eq 1 ]] || fail "$1: expected exactly one report"
  grep -q "^thread 'main' failed at " "$scratch/$1.err" || fail "$1: no report naming main"
  grep -q "^Failed to setup app: the WebView2 Runtime cannot be found: it must be installed" \
    "$scratch/$1.err" || fail "$1: no set-up failure saying the run time is missing"
}

missing_runtime_dialog() {
  set_runtime - -
  rm -f "$tree/tests/opened-urls.txt"
  start dialog_ok "$tree/tallvik.exe" --any arguments
  # The main window is open while the dialog shows.
  probe window 30 >"$scratch/dialog_window.txt" || fail "no main window"
  cat "$scratch/dialog_window.txt"
  expect_line "$scratch/dialog_window.txt" "title=$expected_title"
  expect_line "$scratch/dialog_window.txt" "client=800x600"
  probe dialog 30 >"$scratch/dialog.txt" || fail "no Error dialog"
  diff <(expected_dialog) "$scratch/dialog.txt" || fail "the dialog differs"
  # The link opens in the browser; the dialog stays.
  probe dialog-link 10 || fail "could not activate the link"
  filled "$tree/tests/opened-urls.txt" 20
  [[ "$(tr -d '\r' <"$tree/tests/opened-urls.txt")" == "https://developer.microsoft.com/en-us/microsoft-edge/webview2/" ]] ||
    fail "the browser got: $(cat "$tree/tests/opened-urls.txt" 2>/dev/null)"
  probe dialog 1 >/dev/null || fail "the dialog closed after the link was clicked"
  probe dialog-ok 10 || fail "could not press OK"
  finish dialog_ok 60
  expect_setup_failure dialog_ok

  start dialog_close "$tree/tallvik.exe"
  probe dialog-close 30 || fail "no Error dialog to close"
  finish dialog_close 60
  expect_setup_failure dialog_close
}

# "Open with a program": the address reaches the program as one argument, exactly as given, even
# when it holds quotes, backslashes and spaces that would split or end a naive command line.
open_with_program() {
  local recorder=$tree/tests/record_url.exe address
  while IFS= read -r address; do
    rm -f "$tree/tests/opened-urls.txt"
    wine "$tree/tests/open_with.exe" "$address" "$(wine_path "$recorder")" >"$scratch/open_with.out" ||
      fail "open_with failed"
    [[ "$(tr -d '\r' <"$scratch/open_with.out")" == opened ]] ||
      fail "not opened: $(cat "$scratch/open_with.out")"
    filled "$tree/tests/opened-urls.txt" 20
    echo "asked: $address; got: $(cat "$tree/tests/opened-urls.txt" 2>/dev/null)"
    [[ "$(tr -d '\r' <"$tree/tests/opened-urls.txt")" == "$address" ]] ||
      fail "the program got $(cat "$tree/tests/opened-urls.txt" 2>/dev/null) for $address"
  done <<'EOF'
https://tallvik.example/faktura?cislo=1
https://tallvik.example/a b" --new-window "https://elsewhere.example/
https://tallvik.example/end\\"  x
https://tallvik.example/trailing\\
EOF
  # A program that is not there: the request is refused with the system's reason.
  wine "$tree/tests/open_with.exe" https://tallvik.example/ 'C:\nowhere\browser.exe' |
    tr -d '\r' >"$scratch/open_with.out"
  cat "$scratch/open_with.out"
  grep -qF 'cannot open https://tallvik.example/ with C:\nowhere\browser.exe: ' "$scratch/open_with.out" &&
    grep -q " (os error [0-9]*)$" "$scratch/open_with.out" ||
    fail "no refusal with the system's reason"
}

installed_runtime() {
  # With a run time installed there is no dialog (the program ends by itself), and set-up
  # fails because this build carries no web view.
  set_runtime 120.0.2210.91 -
  start installed "$tree/tallvik.exe"
  finish installed 60
  set_runtime - -
  [[ $status -eq 101 ]] || fail "status $status, expected 101"
  grep -q "^Failed to setup app: this Windows build has no web view (WebView2 Runtime 120.0.2210.91 is installed" \
    "$scratch/installed.err" || fail "no report that the build has no web view"
}

# The NSIS installer and the MSI of the built program: each installs silently, the installed
# program starts and shows the missing-run-time dialog, and the silent uninstall removes the
# program, its folder and its Start-menu entry. Wine's msiexec puts an all-users package's
# shortcut into the installing user's Start menu, so both places are looked at.
installers() {
  "$source_dir/packaging/windows/make-installers.sh" "$tree/tallvik.exe" "$out/packages" 0.1.0 ||
    fail "make-installers.sh failed"
  local drive="$WINEPREFIX/drive_c" programs="Microsoft/Windows/Start Menu/Programs/Tallvik.lnk"
  local program="$drive/Program Files/Tallvik/tallvik.exe"
  local entries=("$drive/ProgramData/$programs" "$drive/users/$(id -un)/AppData/Roaming/$programs")
  set_runtime - -
  local kind
  for kind in nsis msi; do
    if [[ $kind == nsis ]]; then
      wine "$out/packages/tallvik-0.1.0-x64-setup.exe" /S || fail "$kind: silent install failed"
    else
      wine msiexec /i "$(wine_path "$out/packages/tallvik-0.1.0-x64.msi")" /qn ||
        fail "$kind: silent install failed"
    fi
    wineserver -w
    [[ -f "$program" ]] || fail "$kind: no $program"
    [[ -f "${entries[0]}" || -f "${entries[1]}" ]] || fail "$kind: no Start-menu entry"
    start "installed_$kind" 'C:\Program Files\Tallvik\tallvik.exe'
    probe dialog-close 30 || fail "$kind: the installed program showed no Error dialog"
    finish "installed_$kind" 60
    expect_setup_failure "installed_$kind"
    if [[ $kind == nsis ]]; then
      wine 'C:\Program Files\Tallvik\uninstall.exe' /S
    else
      wine msiexec /x "$(wine_path "$out/packages/tallvik-0.1.0-x64.msi")" /qn ||
        fail "$kind: silent uninstall failed"
    fi
    wineserver -w  # the NSIS uninstaller runs on as a copy of itself
    [[ ! -e "$program" && ! -e "${entries[0]}" && ! -e "${entries[1]}" ]] ||
      fail "$kind: the uninstall left the program or its Start-menu entry"
    [[ ! -e "$drive/Program Files/Tallvik" ]] || fail "$kind: the uninstall left the folder"
  done
  ls -l "$out/packages"
}

mkdir -p "$logs"
rm -rf "$scratch" && mkdir -p "$scratch"
prefix_started=$SECONDS
phase prefix boot_prefix
prefix_seconds=$((SECONDS - prefix_started))
run_started=$SECONDS
phase unit-tests unit_tests
phase static-checks static_checks
phase startup-failures startup_failures
phase main-window main_window
phase runtime-detection runtime_detection
phase missing-runtime-dialog missing_runtime_dialog
phase installed-runtime installed_runtime
phase open-with-program open_with_program
phase installers installers
run_seconds=$((SECONDS - run_started))
wineserver -k 2>/dev/null
echo "  cost: build ${build_seconds} s, prefix ${prefix_seconds} s, checks ${run_seconds} s," \
  "whole stage $((SECONDS - stage_started)) s"
((failures == 0)) || {
  echo "Windows stage: $failures phase(s) failed"
  exit 1
}
echo "Windows stage: all phases passed"
