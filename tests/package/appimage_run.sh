#!/usr/bin/env bash
# The AppImage opens the window through FUSE where FUSE works, and through
# --appimage-extract-and-run; each way leaves nothing behind in the temporary folder.
source "$(dirname "$0")/common.bash"
[[ -x "$appimage" ]] || fail "no executable $appimage"
export TMPDIR="$scratch/tmp"
mkdir -p "$TMPDIR"

mounted() { grep -q "^$appimage $TMPDIR/.mount_[^ ]* fuse" /proc/mounts; }
extracted() { compgen -G "$TMPDIR/appimage_extracted_*/AppRun" >/dev/null; }

if [[ -w /dev/fuse ]] && { [[ $(id -u) -eq 0 ]] || command -v fusermount3 >/dev/null; }; then
  while_open=mounted open_window_and_close "$appimage"
  mounted && fail "the image is still mounted"
  grep -q "extracting" "$scratch/stderr" && fail "fell back to extracting: $(cat "$scratch/stderr")"
else
  echo "FUSE is not usable here: only the extracting runs are checked"
fi
[[ -z $(ls -A "$TMPDIR") ]] || fail "left behind: $(ls -A "$TMPDIR")"

while_open=extracted open_window_and_close "$appimage" --appimage-extract-and-run
[[ -z $(ls -A "$TMPDIR") ]] || fail "left behind: $(ls -A "$TMPDIR")"
echo ok
