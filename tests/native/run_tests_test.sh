#!/usr/bin/env bash
# How tools/run-tests chooses the suites, with the 32-bit probe pointed at
# programs that behave like the hosts in question.
set -u
root="$(cd "$(dirname "$0")/../.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# A host whose kernel runs no 32-bit code refuses the loader like this.
cat >"$work/no32" <<'PROBE'
#!/bin/sh
echo "/usr/lib/wine/wine: cannot execute binary file: Exec format error" >&2
exit 126
PROBE
chmod +x "$work/no32"

# plan ARCH PROBE: sets out and status
plan() {
    out="$(KESTRUNE_PROBE32="$2" "$root/tools/run-tests" --plan $1 2>&1)"
    status=$?
}

plan "" "$work/no32"
[ $status -eq 0 ] || fail "no 32-bit host: the default plan failed ($status)"
grep -qx "32-bit Windows programs cannot run on this host (its kernel runs no 32-bit code): testing the 64-bit build only" <<<"$out" ||
    fail "no 32-bit host: the reason line is missing: $out"
grep -qx "suites: win32:native win64" <<<"$out" || fail "no 32-bit host: expected only the native checks of the 32-bit build and the 64-bit suite: $out"

plan win32 "$work/no32"
[ $status -ne 0 ] || fail "no 32-bit host: ARCH=win32 did not fail"
grep -q "cannot run on this host (its kernel runs no 32-bit code)" <<<"$out" || fail "ARCH=win32: no reason: $out"
grep -q "^suites:" <<<"$out" && fail "ARCH=win32 went on to plan suites: $out"

plan "" true
grep -qx "suites: win32 win64" <<<"$out" || fail "capable host: expected both suites, 32-bit first: $out"

plan win64 "$work/no32"
[ $status -eq 0 ] && grep -qx "suites: win64" <<<"$out" || fail "ARCH=win64: $out"

plan win16 true
[ $status -eq 2 ] || fail "an unknown architecture was accepted: $out"

[ $failures -eq 0 ] && echo "all cases passed"
exit $failures
