#!/usr/bin/env bash
# The per-user installer, run under Wine, silently and by hand: what it
# installs and where, under the name, version and publisher of the version
# header; that of the two exes it carries it installs the one for the
# machine, and that an update from the other one keeps the settings and the
# sign-in shortcut; the sign-in option's shortcut, which starts the program
# in the tray, and its removal by the uninstaller; that the installed program
# starts and keeps its config.ini beside itself; that an update and an uninstall close a running Kestrune of the
# install folder first (it saves its locks), that an update gives up,
# changing nothing, when it does not end, and starts it again also when its
# user closed it at the "Retry" prompt; that a copy from another folder is
# left running (the finish page says so); that a window gone while the
# installer looks is no reason to stop; what the uninstaller removes and
# keeps.
#   installer_test.sh SETUP.exe BIN_DIR OTHER_EXE WINE_HOME VERSION_HEADER PUBLISHER
# BIN_DIR holds the build's Kestrune.exe, the simulated winmm.dll, mixsim.exe
# and dialog_pilot.exe; OTHER_EXE is the other bitness's Kestrune.exe, which
# the installer carries too.
set -u
setup="$1"
bin="$2"
other_exe="$3"
home="$4"
header="$5"
publisher="$6"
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
# The prefix is Windows of the installer's own bitness: there the build's own
# exe is the one to install.
declare -A exe=(["$("$tools/pe-arch" "$bin/Kestrune.exe")"]="$bin/Kestrune.exe"
                ["$("$tools/pe-arch" "$other_exe")"]="$other_exe")
[ "${exe[win32]:-}" ] && [ "${exe[win64]:-}" ] && [ "${exe[$arch]}" = "$bin/Kestrune.exe" ] ||
    { echo "not a 32-bit and a 64-bit exe, the build's of the installer's bitness: $bin/Kestrune.exe $other_exe"; exit 1; }
# A variant of the installer with SEAM defined, in $work/SEAM.exe.
build_variant() {
    makensis -V1 -D"$1" -DPRODUCT="$product" -DVERSION="$version" -DPUBLISHER="$publisher" \
        -DTARGET="$([ "$arch" = win64 ] && echo amd64-unicode || echo x86-unicode)" \
        -DEXE32="${exe[win32]}" -DEXE64="${exe[win64]}" -DREADME="$tools/../README.md" \
        -DLICENSE="$tools/../LICENSE" -DOUTFILE="$work/$1.exe" "$tools/../installer/kestrune.nsi"
}
user="$prefix/drive_c/users/$(id -un)"
inst="$user/AppData/Local/Programs/Kestrune"
menu="$user/AppData/Roaming/Microsoft/Windows/Start Menu/Programs"
key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Kestrune'
# Leftovers of an earlier run of this test, before a session starts what a
# sign-in shortcut left there names.
rm -rf "$inst" "$menu/Kestrune.lnk" "$menu"/[Ss]tart[Uu]p/Kestrune.lnk
run --sim --timeout 120 "$bin/mixsim.exe" reset >/dev/null # creates the prefix on first use
# The user's Startup folder, named as this Windows names it (Wine: StartUp).
startup="$(find "$menu" -maxdepth 1 -type d -iname startup)"
[ -n "$startup" ] || { echo "no Startup folder in $menu"; exit 1; }
signin="$startup/Kestrune.lnk"

# What a shortcut (.lnk) starts, as "TARGET ARGUMENTS": the local path of its
# link information and its argument string.
shortcut() {
    local file="$1" flags at info bit count target="" arguments=""
    le() { od -An -tu"$2" -j"$1" -N"$2" --endian=little "$file" | tr -d ' '; }
    [ -s "$file" ] && [ "$(le 0 4)" = 76 ] || { echo "no shortcut"; return; }
    flags=$(le 20 4)
    at=76
    ((flags & 1)) && at=$((at + 2 + $(le $at 2))) # the target's item list
    if ((flags & 2)); then
        info=$at
        target="$(tail -c +$((info + $(le $((info + 16)) 4) + 1)) "$file" | tr '\0' '\n' | head -n1)"
        at=$((info + $(le $info 4)))
    fi
    # The strings that are there, in their order: name, relative path,
    # working folder, arguments; in UTF-16 as the shortcut says (0x80).
    for bit in 4 8 16 32; do
        ((flags & bit)) || continue
        count=$(le $at 2)
        ((flags & 128)) && count=$((count * 2))
        [ $bit = 32 ] && arguments="$(tail -c +$((at + 3)) "$file" | head -c $count |
            if ((flags & 128)); then iconv -f UTF-16LE -t UTF-8; else cat; fi | tr -d '\0')"
        at=$((at + 2 + count))
    done
    echo "$target $arguments"
}
winuser="C:\\users\\$(id -un)"
tray_start="$winuser\\AppData\\Local\\Programs\\Kestrune\\Kestrune.exe /tray"

# A fresh install. With nothing running it starts nothing, or --wait-all,
# which also waits for what it starts, runs into its timeout.
run --wait-all --timeout 120 "$setup" /S || fail "the installer ended with status $?"
for f in Kestrune.exe README.txt LICENSE.txt Uninstall.exe; do
    [ -f "$inst/$f" ] || fail "not installed: $f"
done
cmp -s "$inst/Kestrune.exe" "$bin/Kestrune.exe" || fail "the installed Kestrune.exe is not the build's, the $arch one"
[ -f "$menu/Kestrune.lnk" ] || fail "no Start-menu shortcut"
[ -e "$signin" ] && fail "the sign-in shortcut was made although its option is off by default"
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

# The installer's pages and message boxes, read and pressed as its user
# would: press BUTTON waits (bounded) for the button and clicks it;
# installer_says TEXT waits for a control with that text.
caption="$product $version Setup"
pilot() { in_session "$bin/dialog_pilot.exe" "$@" 2>/dev/null | tr -d '\r'; }
pressed() { in_session "$bin/dialog_pilot.exe" press "$caption" "$1" >/dev/null 2>&1; }
press() { wait_until 60 pressed "$1" || fail "the installer showed no button '$1': $(pilot texts "$caption")"; }
installer_shows() { pilot texts "$caption" | grep -qxF "$1"; }
installer_says() { wait_until 60 installer_shows "$1" || fail "the installer did not say '$1': $(pilot texts "$caption")"; }
# The installer as its user runs it, in the background: through the license,
# the components and the folder (the one already installed to). $installer
# is the runner's.
start_installer_by_hand() {
    in_session --sim "$setup" >/dev/null 2>&1 &
    installer=$!
    press "I &Agree"
    press "&Next >"
    press "&Install"
}
# The process id of the program whose command line matches PATTERN.
pid_of() { windows_processes | grep -i "$1" | cut -d' ' -f1 | head -n1; }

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

# An update while it hangs, run by hand: at the prompt its user closes it
# (here it ends at last, on the close it was sent) and clicks Retry; the
# update goes on and starts it again, in the tray.
program="$(pid_of '\\Kestrune\.exe /tray')"
[ -n "$program" ] || fail "no Kestrune process found: $(windows_processes)"
kill -STOP $program
start_installer_by_hand
installer_says "Kestrune is running and did not close."
kill -CONT $program
wait_until 30 eval '! kestrune_runs' || fail "Kestrune did not end on the close it was sent"
press "&Retry"
installer_says "Completing $caption"
installer_shows "Start Kestrune now" && fail "the finish page offers to start Kestrune, which it started again already"
press "&Finish"
wait "$installer" || fail "the update run by hand ended with status $?"
wait_until 30 eval 'pid_of "Kestrune\\.exe /tray" | grep -q .' ||
    fail "Kestrune, closed by hand at the prompt, was not started again: $(windows_processes)"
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

# A copy from another folder (the portable zip, with its own config.ini) is
# no business of the installer's: an install, the finish page (which says
# so), an uninstall all leave it running as it is, and start nothing.
portable="$prefix/drive_c/Portable Kestrune"
rm -rf "$portable"
mkdir -p "$portable"
cp "$bin/Kestrune.exe" "$bin/winmm.dll" "$portable/"
printf '[default]\r\nconfiguredLocks=1\r\n[Lock 1]\r\ndeviceName=Test Microphone\r\nvolEnabled=true\r\nvolume=100\r\nmuteEnabled=false\r\nmute=false\r\n' >"$portable/config.ini"
cp "$portable/config.ini" "$work/portable.ini"
KESTRUNE_DISPLAY="$display" "$tools/wine-run" --home "$home" --join --sim --timeout 300 \
    "$portable/Kestrune.exe" >/dev/null 2>&1 &
kestrune=$!
mixsim set 0 volume 20000
wait_until 60 volume_held || fail "the portable Kestrune did not hold its locked volume"
other="$(pid_of 'Portable Kestrune.Kestrune\.exe')"
[ -n "$other" ] || fail "the portable Kestrune runs as no process: $(windows_processes)"
only_other_runs() {
    [ "$(windows_processes | grep -i '[/\\]Kestrune\.exe' | cut -d' ' -f1)" = "$other" ] ||
        fail "$1: the other copy does not run on alone: $other, now $(windows_processes)"
}
in_session --sim "$setup" /S >/dev/null || fail "the install beside another copy ended with status $?"
only_other_runs "after the install"
start_installer_by_hand
installer_says "Another copy of Kestrune, started from another folder, is running: it was left as it is."
installer_shows "Start Kestrune now" && fail "the finish page offers to start Kestrune while another copy runs"
press "&Finish"
wait "$installer" || fail "the install by hand beside another copy ended with status $?"
only_other_runs "after the install by hand"
in_session "$inst/Uninstall.exe" /S || fail "the uninstall beside another copy ended with status $?"
wait_until 60 eval '! uninstaller_runs' || fail "the uninstaller did not end"
[ -e "$inst/Kestrune.exe" ] && fail "the uninstall beside another copy left Kestrune.exe"
only_other_runs "after the uninstall"
cmp -s "$portable/config.ini" "$work/portable.ini" || fail "the other copy's config.ini changed"
mixsim set 0 volume 20000
wait_until 60 volume_held || fail "the other copy no longer holds its locked volume"

# A window that goes between being found and being asked for its process
# (its program ended just then) is no running program: an update built to
# close the window at that very moment goes ahead, silently too.
build_variant WINDOW_GONE_SEAM || fail "the installer with the window going could not be built"
in_session --sim "$work/WINDOW_GONE_SEAM.exe" /S >/dev/null
status=$?
[ $status = 0 ] || fail "the update whose Kestrune window went while it looked ended with status $status"
wait_kestrune || fail "the other copy did not end on the close it was sent, but with status $?"
[ -e "$inst/Kestrune.exe" ] || fail "the update whose Kestrune window went installed nothing"
rm -rf "$portable"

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

# A sign-in: a new session, whose start runs what the Startup folder names,
# as Windows does; its own program is the session keeper, which runs until
# it is ended (sets signed_in, the runner's PID, once the keeper runs). The
# runner itself, not a shell around it, is in the background: the sign-out's
# kill must reach it, or it holds the slot until its time limit.
sign_in() {
    "$tools/wine-run" --home "$home" --end
    "$tools/wine-run" --home "$home" --keep --timeout 300 "$bin/session_keeper.exe" >/dev/null 2>&1 &
    signed_in=$!
    wait_until 120 eval 'windows_processes | grep -qi "[/\\]session_keeper\.exe"' ||
        fail "no session started: $(windows_processes)"
}
sign_out() {
    kill "$signed_in" 2>/dev/null
    wait "$signed_in"
}
tray_start_runs() { windows_processes | grep -qiF "\\Programs\\Kestrune\\Kestrune.exe /tray"; }

# Of the two exes it carries, the installer installs the one for the machine:
# the 64-bit one on x64 Windows, else the 32-bit one (ARM64 runs that one on
# every version). This Windows is the installer's own bitness, so the choice
# for the others is seen through a variant that takes the machine from the
# environment; each install goes over the one before. Last of all here, as
# Windows of the other bitness could not run what the steps above start.
build_variant NATIVE_MACHINE_SEAM || fail "the installer that takes the machine could not be built"
for machine in 34404:win64 43620:win32 332:win32; do
    KESTRUNE_NATIVE_MACHINE=${machine%:*} run --wait-all --timeout 120 "$work/NATIVE_MACHINE_SEAM.exe" /S ||
        fail "the installer on machine ${machine%:*} ended with status $?"
    cmp -s "$inst/Kestrune.exe" "${exe[${machine#*:}]}" ||
        fail "on machine ${machine%:*} the installer did not install the ${machine#*:} Kestrune.exe"
done

# A 32-bit install with the sign-in option (/SIGNIN, as the tick): its
# shortcut starts the installed program in the tray.
KESTRUNE_NATIVE_MACHINE=332 run --wait-all --timeout 120 "$work/NATIVE_MACHINE_SEAM.exe" /S /SIGNIN ||
    fail "the installer with the sign-in option ended with status $?"
cmp -s "$inst/Kestrune.exe" "${exe[win32]}" || fail "on machine 332 the installer did not install the win32 Kestrune.exe"
[ "$(shortcut "$signin")" = "$tray_start" ] ||
    fail "the sign-in shortcut starts '$(shortcut "$signin")', not '$tray_start'"

# The update of that 32-bit install by the real installer puts this Windows'
# exe in its place, under the same name, and keeps the settings and the
# sign-in shortcut; the silent update does not ask for the option again.
printf '[default]\r\nconfiguredLocks=0\r\nmuteHotkey=0\r\nnotify=true\r\n' >"$inst/config.ini"
cp "$inst/config.ini" "$work/settings.ini"
run --wait-all --timeout 120 "$setup" /S || fail "the update of the 32-bit install ended with status $?"
cmp -s "$inst/Kestrune.exe" "$bin/Kestrune.exe" || fail "the update of the 32-bit install did not install the $arch Kestrune.exe"
cmp -s "$inst/config.ini" "$work/settings.ini" || fail "the update of the 32-bit install changed config.ini: $(od -c "$inst/config.ini")"
[ "$(shortcut "$signin")" = "$tray_start" ] ||
    fail "after the update of the 32-bit install the sign-in shortcut starts '$(shortcut "$signin")'"

# At sign-in the shortcut starts it in the tray; an uninstall then closes it
# and takes the shortcut away. The program started at sign-in runs on the
# simulated mixer as every program here does (Wine loads the winmm.dll beside
# it), so that it finds a device and starts without a box.
cp "$bin/winmm.dll" "$inst/"
run --arch "$arch" --timeout 60 reg add 'HKCU\Software\Wine\AppDefaults\Kestrune.exe\DllOverrides' \
    /v winmm /t REG_SZ /d native,builtin /f >/dev/null || fail "Wine could not be told to load the simulated mixer"
sign_in
wait_until 30 tray_start_runs || fail "the sign-in started no Kestrune in the tray: $(windows_processes)"
read -r _ display <"$prefix.session"
in_session "$inst/Uninstall.exe" /S || fail "the uninstaller ended with status $?"
wait_until 60 eval '! uninstaller_runs' || fail "the uninstaller did not end"
wait_until 10 eval '! kestrune_runs' || fail "the uninstaller left the Kestrune of the sign-in running"
[ -e "$signin" ] && fail "the uninstaller left the sign-in shortcut"
sign_out
rm -rf "$inst"

[ $failures -eq 0 ] && echo "installer: all checks passed"
exit $((failures > 0))
