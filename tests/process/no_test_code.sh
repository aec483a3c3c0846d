#!/usr/bin/env bash
# The shipped program carries none of the end-to-end driver: no symbol of it and none of its
# texts (its routes under /__driver/, its page script). The driver program itself must show
# them, so the check is known to see what it looks for.
source "$(dirname "$0")/common.bash"
symbols='driver|e2e::'
texts='__driver|driver'
for program in tallvik tallvik-driver; do
  nm -C "$BUILD_DIR/$program" >"$scratch/$program.nm" 2>&1 || fail "nm cannot read $program"
  strings -a "$BUILD_DIR/$program" >"$scratch/$program.strings" || fail "strings cannot read $program"
done
grep -Eqi "$symbols" "$scratch/tallvik-driver.nm" || fail "no driver symbol found in tallvik-driver"
grep -Eq "/__driver/" "$scratch/tallvik-driver.strings" || fail "no driver route found in tallvik-driver"
if grep -Ei "$symbols" "$scratch/tallvik.nm" | head -5 | grep .; then
  fail "tallvik holds driver symbols"
fi
if grep -Ei "$texts" "$scratch/tallvik.strings" | head -5 | grep .; then
  fail "tallvik holds driver texts"
fi
echo ok
