#!/usr/bin/env bash
# A portable zip holds the exe, byte for byte the build's and of the bitness
# that the zip's name says, the README and the licence as Windows text, and
# nothing else.
#   zip_test.sh Kestrune-VERSION-ARCH.zip EXE
set -u
zip="$(realpath "$1")"
exe="$(realpath "$2")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

(cd "$work" && cmake -E tar xf "$zip") || fail "cannot unpack $zip"
listing="$(cd "$work" && find . -type f | sort | tr '\n' ' ')"
[ "$listing" = "./Kestrune.exe ./LICENSE.txt ./README.txt " ] || fail "unexpected contents: $listing"
cmp -s "$work/Kestrune.exe" "$exe" || fail "Kestrune.exe in the zip differs from the build"
# Whichever exe the build hands in, the one in the zip runs on the Windows the
# name promises.
arch="$(basename "$zip" .zip)"
arch="${arch##*-}"
case $arch in
win32 | win64) ;;
*) fail "the zip's name says no bitness: $(basename "$zip")" ;;
esac
tools="$(dirname "$0")/../../tools"
[ "$("$tools/pe-arch" "$work/Kestrune.exe" 2>&1)" = "$arch" ] ||
    fail "Kestrune.exe in $(basename "$zip") is not a $arch program: $("$tools/pe-arch" "$work/Kestrune.exe" 2>&1)"
for f in README.txt LICENSE.txt; do
    # Every line ends in CR LF.
    [ -s "$work/$f" ] && ! grep -q $'[^\r]$' "$work/$f" || fail "$f is empty or has lines without CR LF"
done
grep -q "Kestrune" "$work/README.txt" || fail "README.txt is not the README"
grep -q "MIT License" "$work/LICENSE.txt" || fail "LICENSE.txt is not the licence"

[ $failures -eq 0 ] && echo "zip: all checks passed"
exit $((failures > 0))
