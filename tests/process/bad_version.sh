#!/usr/bin/env bash
# A version text that is not a semantic version ends start-up in the context thread: its own
# report first, then the context-failure line, status 101, and no window.
source "$(dirname "$0")/common.bash"
timeout 20 "$BUILD_DIR/tests/start_bad_version" >"$scratch/stdout" 2>"$scratch/stderr"
status=$?
[[ $status -eq 101 ]] || fail "exit status $status, expected 101"
report=$(grep -n "^thread 'tallvik-create-generated-context' failed at " "$scratch/stderr" | cut -d: -f1)
line=$(grep -n "^the generated application context failed during its creation$" "$scratch/stderr" | cut -d: -f1)
[[ -n "$report" ]] || fail "no report naming the context thread"
[[ -n "$line" ]] || fail "no context-failure line"
(( report < line )) || fail "the context-failure line came before the thread's report"
grep -q "an unexpected error occurred: " "$scratch/stderr" || fail "the report lacks the parse error"
grep -q "Failed to initialize gtk" "$scratch/stderr" && fail "start-up went on to the window system"
echo ok
