#!/usr/bin/env bash
# The bytes the web view receives for /index.js are the file's, and their SHA-256 is the first
# script hash compiled into the table.
source "$(dirname "$0")/common.bash"
[[ -n "${DISPLAY:-}" ]] || fail "needs a display (make test starts Xvfb)"
cat "$SOURCE_DIR/tests/e2e/support.js" "$SOURCE_DIR/tests/e2e/serve.test.js" >"$scratch/serve.js"
out=$(timeout 60 "$BUILD_DIR/tallvik-driver" "$scratch/serve.js" 2>"$scratch/stderr") \
  || fail "the serving scenario failed: $out"
served=$(sed -n 's/.*"indexJsSha256":"\([^"]*\)".*/\1/p' <<<"$out")
on_disk=$(openssl dgst -sha256 -binary "$SOURCE_DIR/src/index.js" | base64)
first_hash=$(grep -o "'sha256-[A-Za-z0-9+/=]*'" "$BUILD_DIR/generated/asset_table.cpp" | head -n 1)
[[ -n "$served" ]] || fail "no digest in: $out"
[[ "$served" == "$on_disk" ]] || fail "served $served, file has $on_disk"
[[ "$first_hash" == "'sha256-$on_disk'" ]] || fail "first script hash $first_hash, file has $on_disk"
echo ok
