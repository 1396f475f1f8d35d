#!/usr/bin/env bash
# How tools/run-tests chooses the suites, with the kernel's and the 32-bit
# loader's probes and the set-up pointed at programs that behave like the
# hosts in question: above all a fresh host whose kernel runs 32-bit code,
# where the set-up installs the 32-bit loader part-way through the run; and
# that a run whose suite fails fails.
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
# The set-up of a fresh host that runs 32-bit code: it installs the loader
# (which answers like one), and notes that it ran.
cat >"$work/setup-installs-loader" <<SETUP
#!/bin/sh
echo ran >>"$work/setup-ran"
printf '#!/bin/sh\necho wine-8.0\n' >"$work/loader"
chmod +x "$work/loader"
SETUP
# A set-up that installs nothing (the loader stays missing), and one that fails.
printf '#!/bin/sh\necho ran >>"%s/setup-ran"\n' "$work" >"$work/setup-installs-nothing"
printf '#!/bin/sh\nexit 1\n' >"$work/setup-fails"
chmod +x "$work"/no32 "$work"/setup-*

# plan ARCH KERNEL LOADER SETUP: a fresh host (no loader yet) of 2 cores
# whose kernel probe is the command KERNEL (true or false); sets out and
# status.
plan() {
    rm -f "$work/loader" "$work/setup-ran"
    out="$(env -u KESTRUNE_TEST_JOBS KESTRUNE_JOBS=2 KESTRUNE_KERNEL_PROBE32="$2" KESTRUNE_PROBE32="$3" KESTRUNE_SETUP="$work/$4" \
        "$root/tools/run-tests" --plan $1 2>&1)"
    status=$?
}

# A fresh host that runs 32-bit code: the 32-bit suite is chosen although the
# loader comes only with the set-up, and the loader then runs.
plan "" true "$work/loader" setup-installs-loader
[ $status -eq 0 ] || fail "fresh 32-bit host: the plan failed ($status): $out"
grep -qx "win32: testing the 32-bit build (the shipped program)" <<<"$out" || fail "fresh 32-bit host: no win32 line: $out"
grep -q "cannot run" <<<"$out" && fail "fresh 32-bit host: the 32-bit suite was skipped: $out"
grep -qx "suites: win32 win64" <<<"$out" || fail "fresh 32-bit host: expected both suites, 32-bit first: $out"
# Two tests a core over both suites, which run side by side.
grep -qx "tests at once: 2 a suite" <<<"$out" || fail "fresh 32-bit host: not 2 tests at once a suite: $out"
plan win32 true "$work/loader" setup-installs-loader
[ $status -eq 0 ] && grep -qx "suites: win32" <<<"$out" || fail "fresh 32-bit host, ARCH=win32: $out"

# A host that runs 32-bit code but whose loader still cannot run after the
# set-up: the run fails with the reason, and plans no suites.
plan "" true "$work/loader" setup-installs-nothing
[ $status -ne 0 ] || fail "32-bit host without a loader: the run did not fail: $out"
[ -f "$work/setup-ran" ] || fail "32-bit host without a loader: it failed before the set-up: $out"
grep -qF "this host's kernel runs 32-bit code, but the 32-bit build cannot run (the 32-bit Wine loader is not installed)" <<<"$out" ||
    fail "32-bit host without a loader: no reason: $out"
grep -q "^suites:" <<<"$out" && fail "32-bit host without a loader: it went on to plan suites: $out"

# A host whose kernel runs no 32-bit code: only it skips the 32-bit suite,
# and says so; asked for that suite alone, it fails at once.
plan "" false "$work/no32" setup-installs-nothing
[ $status -eq 0 ] || fail "no 32-bit host: the default plan failed ($status): $out"
grep -qx "32-bit Windows programs cannot run on this host (its kernel runs no 32-bit code): testing the 64-bit build only" <<<"$out" ||
    fail "no 32-bit host: the reason line is missing: $out"
grep -qx "suites: win32:native win64" <<<"$out" || fail "no 32-bit host: expected only the native checks of the 32-bit build and the 64-bit suite: $out"
grep -qx "tests at once: 4 a suite" <<<"$out" || fail "no 32-bit host: the one Windows suite does not run 4 tests at once: $out"
plan win32 false "$work/no32" setup-installs-nothing
[ $status -ne 0 ] || fail "no 32-bit host: ARCH=win32 did not fail"
grep -q "cannot run on this host (its kernel runs no 32-bit code)" <<<"$out" || fail "ARCH=win32: no reason: $out"
[ -f "$work/setup-ran" ] && fail "ARCH=win32 on a no 32-bit host ran the set-up before it failed: $out"
grep -q "^suites:" <<<"$out" && fail "ARCH=win32 went on to plan suites: $out"
plan win64 false "$work/no32" setup-installs-nothing
[ $status -eq 0 ] && grep -qx "suites: win64" <<<"$out" || fail "ARCH=win64: $out"

# A failed set-up fails the run; an unknown architecture is refused.
plan "" true "$work/loader" setup-fails
[ $status -ne 0 ] && grep -q "installing what the tests need failed" <<<"$out" || fail "a failed set-up: $out"
plan win16 true "$work/loader" setup-installs-loader
[ $status -eq 2 ] || fail "an unknown architecture was accepted: $out"

# A whole run, built and prepared by stand-ins, each suite a ctest folder of
# its own: the run passes only when every suite passed.
#   suites WIN32_NATIVE WIN64: each "pass" (one test that passes), "fail" (one
#   that passes, one that fails) or "none" (no folder); sets out and status.
suites() {
    local suite dir
    rm -rf "$work/build"
    for suite in "win32/tests/native $1" "win64 $2"; do
        dir="$work/build/${suite% *}"
        case "${suite#* }" in
        none) continue ;;
        pass) tests='add_test(passes "true")' ;;
        fail) tests=$'add_test(passes "true")\nadd_test(fails "false")' ;;
        esac
        mkdir -p "$dir"
        echo "$tests" >"$dir/CTestTestfile.cmake"
    done
    out="$(BUILD="$work/build" KESTRUNE_KERNEL_PROBE32=false KESTRUNE_SETUP="$work/setup-installs-nothing" \
        KESTRUNE_BUILD=true KESTRUNE_WINE_RUN=true "$root/tools/run-tests" 2>&1)"
    status=$?
}
suites pass pass
[ $status -eq 0 ] && grep -q "^win64: .*passes .*Passed" <<<"$out" && grep -q "^win32: .*passes .*Passed" <<<"$out" &&
    grep -q "^== all suites: " <<<"$out" || fail "two passing suites: the run did not pass ($status): $out"
for failing in "fail pass" "pass fail" "none pass" "pass none"; do
    suites $failing
    [ $status -ne 0 ] || fail "suites \"$failing\" (native win32, win64): the run passed: $out"
done

[ $failures -eq 0 ] && echo "all cases passed"
exit $failures
