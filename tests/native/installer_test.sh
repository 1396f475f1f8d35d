#!/usr/bin/env bash
# The per-user installer, run silently under Wine: what it installs and
# where, under the name, version and publisher of the version header, that
# the installed program starts and keeps its config.ini beside itself, and
# what the uninstaller removes and keeps.
#   installer_test.sh SETUP.exe BIN_DIR WINE_HOME VERSION_HEADER PUBLISHER
# BIN_DIR holds the build's Kestrune.exe, the simulated winmm.dll and mixsim.exe.
set -u
setup="$1"
bin="$2"
home="$3"
header="$4"
publisher="$5"
tools="$(cd "$(dirname "$0")/../../tools" && pwd)"

if [ "$("$tools/pe-arch" "$setup")" = win32 ] && ! why="$("$tools/can-run-win32")"; then
    echo "installer tests skipped: 32-bit Windows programs cannot run on this host ($why)"
    exit 77
fi

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
# One prefix, so that the steps below see each other's files and registry,
# and one Wine session for the steps in a row that allow it (--keep; a step
# that waits for every process of its session to end has one of its own).
export KESTRUNE_WINE_SLOTS=1
run() { "$tools/wine-run" --home "$home" --keep "$@"; }
trap '"$tools/wine-run" --home "$home" --end' EXIT

define() { sed -n "s/^#define $1 \"\(.*\)\"\$/\1/p" "$header"; }
product="$(define KESTRUNE_PRODUCT)"
version="$(define KESTRUNE_VERSION)"
[ -n "$product" ] && [ -n "$version" ] || { echo "no product or version in $header"; exit 1; }

suffix=""
arch="$("$tools/pe-arch" "$setup")"
[ "$arch" = win64 ] && suffix=-win64
run --sim --timeout 120 "$bin/mixsim.exe" reset >/dev/null # creates the prefix on first use
user="$home/slot-0$suffix/drive_c/users/$(id -un)"
inst="$user/AppData/Local/Programs/Kestrune"
menu="$user/AppData/Roaming/Microsoft/Windows/Start Menu/Programs"
key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Kestrune'
# Leftovers of an earlier run of this test.
rm -rf "$inst" "$menu/Kestrune.lnk" "$menu/Startup/Kestrune.lnk"

run --wait-all --timeout 120 "$setup" /S || fail "the installer ended with status $?"
for f in Kestrune.exe README.txt LICENSE.txt Uninstall.exe; do
    [ -f "$inst/$f" ] || fail "not installed: $f"
done
cmp -s "$inst/Kestrune.exe" "$bin/Kestrune.exe" || fail "the installed Kestrune.exe differs from the build"
[ -f "$menu/Kestrune.lnk" ] || fail "no Start-menu shortcut"
[ -e "$menu/Startup/Kestrune.lnk" ] && fail "the sign-in shortcut was made although its option is off by default"
registered="$(run --arch "$arch" --timeout 60 reg query "$key" 2>/dev/null | tr -d '\r')"
value() { sed -n "s/^ *$1 \{1,\}REG_SZ \{1,\}//p" <<<"$registered"; }
[ "$(value UninstallString)" = "\"C:\\users\\$(id -un)\\AppData\\Local\\Programs\\Kestrune\\Uninstall.exe\"" ] ||
    fail "no uninstaller registered in the user's Apps list: '$(value UninstallString)'"
[ "$(value DisplayName)" = "$product" ] || fail "registered as '$(value DisplayName)', not '$product'"
[ "$(value DisplayVersion)" = "$version" ] || fail "registered version '$(value DisplayVersion)', not '$version'"
[ "$(value Publisher)" = "$publisher" ] || fail "registered publisher '$(value Publisher)', not '$publisher'"

# The installed program starts and writes its config.ini beside itself (on
# the simulated mixer, so that a device exists and no warning box waits).
cp "$bin/winmm.dll" "$inst/"
run --sim --timeout 60 "$bin/mixsim.exe" add "Test Microphone" >/dev/null
# Ended (with its Wine session) once the file is there, or after 60 s.
# wine-run itself in the background (not the run function's subshell), so
# that the kill below reaches it and it ends the program with its session.
"$tools/wine-run" --home "$home" --keep --sim --timeout 60 "$inst/Kestrune.exe" >/dev/null &
kestrune=$!
expected="$(printf '[default]\r\nconfiguredLocks=0\r\n\r')"
for ((i = 0; i < 600; i++)); do
    [ "$(cat "$inst/config.ini" 2>/dev/null)" = "$expected" ] && break
    kill -0 "$kestrune" 2>/dev/null || break
    sleep 0.1
done
kill "$kestrune" 2>/dev/null
wait "$kestrune"
[ "$(cat "$inst/config.ini" 2>/dev/null)" = "$expected" ] ||
    fail "the installed program wrote no default config.ini beside itself"
rm -f "$inst/winmm.dll"

run --wait-all --timeout 120 "$inst/Uninstall.exe" /S || fail "the uninstaller ended with status $?"
for f in Kestrune.exe README.txt LICENSE.txt Uninstall.exe; do
    [ -e "$inst/$f" ] && fail "left behind by the uninstaller: $f"
done
[ -e "$menu/Kestrune.lnk" ] && fail "the Start-menu shortcut is still there"
[ -f "$inst/config.ini" ] || fail "the uninstaller removed config.ini although the user did not ask"
run --arch "$arch" --timeout 60 reg query "$key" >/dev/null 2>&1 && fail "the uninstall entry is still registered"

[ $failures -eq 0 ] && echo "installer: all checks passed"
exit $((failures > 0))
