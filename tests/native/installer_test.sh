#!/usr/bin/env bash
# The per-user installer, run silently under Wine: what it installs and
# where, under the name, version and publisher of the version header; that
# the installed program starts and keeps its config.ini beside itself; that
# an update and an uninstall close a running Kestrune first (it saves its
# locks), and that an update gives up, changing nothing, when it does not
# end; what the uninstaller removes and keeps.
#   installer_test.sh SETUP.exe BIN_DIR WINE_HOME VERSION_HEADER PUBLISHER
# BIN_DIR holds the build's Kestrune.exe, the simulated winmm.dll and mixsim.exe.
set -u
setup="$1"
bin="$2"
home="$3"
header="$4"
publisher="$5"
tools="$(cd "$(dirname "$0")/../../tools" && pwd)"
. "$tools/lib.sh"

# The 32-bit installer is skipped only where the kernel runs no 32-bit code;
# a host that runs it but cannot start the 32-bit loader is a failure.
if [ "$("$tools/pe-arch" "$setup")" = win32 ]; then
    if ! kernel_runs_32bit; then
        echo "installer tests skipped: 32-bit Windows programs cannot run on this host (its kernel runs no 32-bit code)"
        exit 77
    fi
    why="$("$tools/can-run-win32")" || { echo "FAIL: the 32-bit installer cannot run here ($why)"; exit 1; }
fi

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
# refused STATUS WHAT: a run of the installer that must give up did, as
# NSIS ends a run that its script aborted (status 2). One that hangs until
# the runner's time limit (124) has not given up: it is a failure too.
refused() {
    case $1 in
    2) ;;
    0) fail "$2: it went ahead" ;;
    124) fail "$2: it hung until the time limit" ;;
    *) fail "$2: it ended with status $1, not as the installer gives up (2)" ;;
    esac
}
# One prefix, so that the steps below see each other's files and registry,
# and one Wine session for the steps in a row that allow it (--keep; a step
# that waits for every process of its session to end has one of its own).
export KESTRUNE_WINE_SLOTS=1
run() { "$tools/wine-run" --home "$home" --keep "$@"; }
work="$(mktemp -d)"
trap 'rm -rf "$work"; "$tools/wine-run" --home "$home" --end' EXIT

# Asks "$@" every 0.2 s until it succeeds or LIMIT seconds have passed.
wait_until() {
    local limit="$1" deadline
    shift
    deadline=$((SECONDS + limit))
    until "$@"; do
        [ $SECONDS -lt $deadline ] || return 1
        sleep 0.2
    done
}

define() { sed -n "s/^#define $1 \"\(.*\)\"\$/\1/p" "$header"; }
product="$(define KESTRUNE_PRODUCT)"
version="$(define KESTRUNE_VERSION)"
[ -n "$product" ] && [ -n "$version" ] || { echo "no product or version in $header"; exit 1; }

arch="$("$tools/pe-arch" "$setup")"
prefix="$(wine_slot "$home" "$arch")"
run --sim --timeout 120 "$bin/mixsim.exe" reset >/dev/null # creates the prefix on first use
user="$prefix/drive_c/users/$(id -un)"
inst="$user/AppData/Local/Programs/Kestrune"
menu="$user/AppData/Roaming/Microsoft/Windows/Start Menu/Programs"
key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Kestrune'
# Leftovers of an earlier run of this test.
rm -rf "$inst" "$menu/Kestrune.lnk" "$menu/Startup/Kestrune.lnk"

# A fresh install. With nothing running it starts nothing, or --wait-all,
# which also waits for what it starts, runs into its timeout.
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

# From here on one session holds the running programs, and every step runs
# inside it (--join: no session of its own to start or end, and no clean-up
# that would end the programs of the others); the trap ends it.
cp "$bin/winmm.dll" "$inst/"
run --sim --timeout 60 "$bin/mixsim.exe" add "Test Microphone" >/dev/null
read -r _ display <"$prefix.session"
in_session() { KESTRUNE_DISPLAY="$display" "$tools/wine-run" --home "$home" --join --timeout 120 "$@"; }
mixsim() { in_session --sim "$bin/mixsim.exe" "$@" | tr -d '\r'; }

# The Windows processes of the prefix, one "PID COMMAND-LINE" a line.
windows_processes() {
    local file pid
    for file in $(grep -lsxzF "WINEPREFIX=$prefix" /proc/[0-9]*/environ); do
        pid="${file#/proc/}"
        pid="${pid%/environ}"
        case "$(readlink "/proc/$pid/exe" 2>/dev/null)" in */wine/wine*-preloader | */wine/wine | */wine/wine64) ;; *) continue ;; esac
        echo "$pid $(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null)"
    done
}
kestrune_runs() { windows_processes | grep -qi '[/\\]Kestrune\.exe'; }
# The uninstaller goes on as a copy of itself, which is told where to work
# with "_?=", while the one that was started ends at once.
uninstaller_runs() { windows_processes | grep -q ' _?='; }
volume_held() { [ "$(mixsim get 0 volume)" = 65535 ]; }
# The program in the background; $kestrune is the runner's, which a kill
# passes on to the program.
start_kestrune() {
    KESTRUNE_DISPLAY="$display" "$tools/wine-run" --home "$home" --join --sim --timeout 300 \
        "$inst/Kestrune.exe" >/dev/null 2>&1 &
    kestrune=$!
}
# Waits (bounded) for the background program to end by itself; its status.
wait_kestrune() {
    wait_until 30 eval '! kill -0 "$kestrune" 2>/dev/null' || kill "$kestrune" 2>/dev/null
    wait "$kestrune"
}

# The installed program starts and writes its config.ini beside itself (on
# the simulated mixer, so that a device exists and no warning box waits).
# Made older than the build (bytes after its end), so that an update shows.
old="$work/old.exe"
cp "$inst/Kestrune.exe" "$old" && printf 'older' >>"$old" && cp "$old" "$inst/Kestrune.exe"
start_kestrune
printf '[default]\r\nconfiguredLocks=0\r\n\r\n' >"$work/default.ini"
wait_until 60 cmp -s "$inst/config.ini" "$work/default.ini" ||
    fail "the installed program wrote no default config.ini beside itself"

# An update while it hangs: the installer gives up and writes nothing.
program="$(windows_processes | grep -i '[/\\]Kestrune\.exe' | cut -d' ' -f1)"
[ -n "$program" ] || fail "no Kestrune process found: $(windows_processes)"
kill -STOP $program
in_session --sim "$setup" /S >/dev/null
refused $? "the update while Kestrune hung"
kill -CONT $program
cmp -s "$inst/Kestrune.exe" "$old" || fail "the update changed Kestrune.exe while Kestrune hung"
kill "$kestrune" 2>/dev/null
wait "$kestrune"

# An update while it runs: it is closed (and saves its locks), replaced, and
# started again, in the tray.
printf '[default]\r\nconfiguredLocks=1\r\n[Lock 1]\r\ndeviceName=Test Microphone\r\n' >"$inst/config.ini"
mixsim set 0 volume 20000
start_kestrune
wait_until 60 volume_held || fail "Kestrune did not hold the locked volume"
# Not to the test's output, where the program it starts would write its lines.
in_session --sim "$setup" /S >/dev/null || fail "the update while Kestrune ran ended with status $?"
wait_kestrune || fail "the running Kestrune was not closed by the update but ended with status $?"
cmp -s "$inst/Kestrune.exe" "$bin/Kestrune.exe" || fail "the update left the old Kestrune.exe"
printf '[default]\r\nconfiguredLocks=1\r\n[Lock 1]\r\ndeviceName=Test Microphone\r\nvolEnabled=true\r\nvolume=100\r\nmuteEnabled=false\r\nmute=false\r\n' >"$work/saved.ini"
cmp -s "$inst/config.ini" "$work/saved.ini" || fail "the closed Kestrune did not save its locks: $(od -c "$inst/config.ini")"
windows_processes | grep -qi '\\Kestrune\.exe /tray' || fail "Kestrune was not started again in the tray: $(windows_processes)"
mixsim set 0 volume 20000
wait_until 60 volume_held || fail "the Kestrune started again does not hold the locked volume"

# An uninstall while it runs: everything goes but config.ini, which the
# program has written before.
in_session "$inst/Uninstall.exe" /S || fail "the uninstaller ended with status $?"
wait_until 60 eval '! uninstaller_runs' || fail "the uninstaller did not end"
wait_until 10 eval '! kestrune_runs' || fail "the uninstaller left Kestrune running"
for f in Kestrune.exe README.txt LICENSE.txt Uninstall.exe; do
    [ -e "$inst/$f" ] && fail "left behind by the uninstaller: $f"
done
[ -e "$menu/Kestrune.lnk" ] && fail "the Start-menu shortcut is still there"
cmp -s "$inst/config.ini" "$work/saved.ini" || fail "the uninstaller did not keep config.ini as the program saved it"
in_session --arch "$arch" reg query "$key" >/dev/null 2>&1 && fail "the uninstall entry is still registered"

# Installed again with nothing running, nothing is started; an uninstall
# that removes the settings too, while Kestrune runs, leaves no folder.
in_session --sim "$setup" /S >/dev/null || fail "the installer ended with status $?"
kestrune_runs && fail "the installer started Kestrune, which was not running"
start_kestrune
mixsim set 0 volume 20000
wait_until 60 volume_held || fail "Kestrune did not hold the locked volume"
rm -f "$inst/winmm.dll" # Kestrune has it loaded; the uninstaller does not know it.
in_session "$inst/Uninstall.exe" /S /REMOVESETTINGS || fail "the uninstaller ended with status $?"
wait_until 60 eval '! uninstaller_runs' || fail "the uninstaller did not end"
wait_kestrune || fail "Kestrune was not closed by the uninstaller but ended with status $?"
[ -e "$inst" ] && fail "the uninstall with the settings left the folder: $(ls -A "$inst")"

[ $failures -eq 0 ] && echo "installer: all checks passed"
exit $((failures > 0))
