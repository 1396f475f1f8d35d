#!/usr/bin/env bash
# Checks that a test program's cases are the ones CMake read from its
# sources (and made CTest tests of): no case runs unseen, none is listed
# that the program lacks.
#   check_cases.sh LIST_FILE COMMAND... --gtest_list_tests
set -u
list="$1"
shift
output="$("$@")" || { echo "FAIL: listing the cases ended with status $?"; echo "$output"; exit 1; }
actual="$(printf '%s\n' "$output" | tr -d '\r' | awk '
    /^[^ ]/ && !/gtest_main/ { suite = $1 }
    /^  [^ ]/ { print suite $1 }' | sort)"
expected="$(sort "$list")"
if [ "$actual" != "$expected" ]; then
    echo "FAIL: the program's cases differ from the ones read from its sources (< program, > sources):"
    diff <(printf '%s\n' "$actual") <(printf '%s\n' "$expected")
    exit 1
fi
echo "$(printf '%s\n' "$expected" | grep -c .) cases, as read from the sources"
