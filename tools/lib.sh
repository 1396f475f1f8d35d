# What the scripts under tools/ share; sourced by them, not run:
#   . "$(dirname "$0")/lib.sh"

# Parallel build and test jobs, and with them the Wine slots: one place.
# KESTRUNE_JOBS overrides the number of cores, KESTRUNE_WINE_SLOTS the slots.
kestrune_jobs() { echo "${KESTRUNE_JOBS:-$(nproc)}"; }
kestrune_slots() { echo "${KESTRUNE_WINE_SLOTS:-$(kestrune_jobs)}"; }
# The tests the test command runs at once, over all its suites: two a core,
# as a test mostly waits for the program under test, and two suites of a
# core's tests each, side by side, have been seen to run without a fault
# (KESTRUNE_TEST_JOBS overrides it).
kestrune_test_jobs() { echo "${KESTRUNE_TEST_JOBS:-$((2 * $(kestrune_jobs)))}"; }
# The Wine prefix of a slot of a Wine home (wine-run's layout), for a bitness:
#   wine_slot HOME win32|win64 [SLOT]   (slot 0 by default)
wine_slot() {
    local suffix=""
    [ "$2" = win64 ] && suffix=-win64
    echo "$1/slot-${3:-0}$suffix"
}

kestrune_tools="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

# The build folder of the bitness this host runs, under a build root that
# holds win32/ and win64/ (the shipped 32-bit one where it can run): sets
# build_dir and build_arch, and build_why when the 32-bit one cannot run.
choose_build() {
    build_why=""
    if build_why="$("$kestrune_tools/can-run-win32")"; then
        build_arch=win32
    else
        build_arch=win64
    fi
    build_dir="$1/$build_arch"
}

# Whether the kernel runs 32-bit x86 programs at all (some hosts have that
# switched off): a program of three instructions, made by the system's own
# assembler and linker, is run once. Without them the answer is yes.
# $KESTRUNE_KERNEL_PROBE32 names another probe command (the runner's own
# tests use it).
kernel_runs_32bit() {
    local dir status=0
    if [ -n "${KESTRUNE_KERNEL_PROBE32:-}" ]; then
        $KESTRUNE_KERNEL_PROBE32 </dev/null >/dev/null 2>&1
        return
    fi
    command -v as >/dev/null && command -v ld >/dev/null || return 0
    dir="$(mktemp -d)"
    printf '.globl _start\n_start:\n movl $1, %%eax\n xorl %%ebx, %%ebx\n int $0x80\n' >"$dir/exit.s"
    if as --32 -o "$dir/exit.o" "$dir/exit.s" 2>/dev/null &&
        ld -m elf_i386 -o "$dir/exit" "$dir/exit.o" 2>/dev/null; then
        # Through bash's exec, which reports an ELF that the kernel refuses.
        bash -c 'exec "$1"' probe "$dir/exit" </dev/null >/dev/null 2>&1 || status=1
    fi
    rm -rf "$dir"
    return $status
}

# Clean-up steps run, last added first, when the script ends (also on
# Ctrl-C or a TERM, which end it with status 130).
cleanup_steps=()
on_exit() { cleanup_steps=("$*" "${cleanup_steps[@]}"); }
run_cleanup_steps() {
    local step
    for step in "${cleanup_steps[@]}"; do
        eval "$step" || true
    done
    cleanup_steps=()
}
trap run_cleanup_steps EXIT
trap 'exit 130' INT TERM

# The start time of the live process PID (clock ticks since boot), by which a
# PID that was reused is told apart; fails for a process that is gone or has
# ended and not been reaped yet (a zombie).
proc_start() {
    local stat
    stat="$(cat "/proc/$1/stat" 2>/dev/null)" || return 1
    # The fields after the command, which may hold spaces: state is the
    # first, the start time the twentieth.
    set -- ${stat##*) }
    case "$1" in Z | X | x) return 1 ;; esac
    echo "${20}"
}

# Whether the process PID is alive (not a zombie), its command is NAME and,
# with START, it started then (a PID reused by another process is not ours).
pid_is() {
    local start
    [ -n "$1" ] && [ "$(cat "/proc/$1/comm" 2>/dev/null)" = "$2" ] && start="$(proc_start "$1")" &&
        [ -z "${3:-}" -o "${3:-}" = "$start" ]
}

# Ends our process PID named NAME (that started at START, when given) and
# waits (at most 10 s) until it is gone; a child of this shell is reaped.
end_pid() {
    local pid="$1" name="$2" start="${3:-}" i
    if pid_is "$pid" "$name" "$start"; then
        kill "$pid" 2>/dev/null
        for ((i = 0; i < 100; i++)); do
            pid_is "$pid" "$name" "$start" || break
            sleep 0.1
        done
        pid_is "$pid" "$name" "$start" && kill -KILL "$pid" 2>/dev/null
    fi
    [ -n "$pid" ] && wait "$pid" 2>/dev/null
    return 0
}

# In a subshell: closes every descriptor of ours above 2 (a lock, a pipe),
# so that what the subshell runs holds none of them.
close_our_descriptors() {
    local fd
    for fd in /proc/$BASHPID/fd/*; do
        fd="${fd##*/}"
        [ "$fd" -gt 2 ] && eval "exec $fd>&-"
    done
}

# Runs a command with standard input on /dev/null, its output on /dev/null
# (or appended to the file $bare_log when that is set) and without any other
# descriptor of ours (no lock, no pipe), and waits for it; its status.
run_bare() {
    (
        close_our_descriptors
        exec "$@" </dev/null >>"${bare_log:-/dev/null}" 2>&1
    )
}

# Starts a command in the background in a session of its own, as run_bare
# runs one, so that it can outlive this script; sets detached_pid.
start_detached() {
    (
        close_our_descriptors
        exec setsid "$@" </dev/null >>"${bare_log:-/dev/null}" 2>&1
    ) &
    detached_pid=$!
}

# Whether the X display $1 answers (within 10 s).
display_answers() {
    DISPLAY="$1" timeout 10 xdotool getdisplaygeometry >/dev/null 2>&1
}

# Starts a virtual display with a free number; sets xvfb_pid and
# xvfb_display (":N"). "start_xvfb detach" starts it in a session of its own
# without any descriptor of ours (no lock, no output pipe), so that it can
# outlive this script; otherwise it is a child that on_exit should end.
start_xvfb() {
    local dispfile num i
    dispfile="$(mktemp)"
    local xvfb=(Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp)
    if [ "${1:-}" = detach ]; then
        (
            close_our_descriptors
            exec setsid "${xvfb[@]}" 3>"$dispfile" </dev/null >/dev/null 2>&1
        ) &
    else
        "${xvfb[@]}" 3>"$dispfile" </dev/null >/dev/null 2>&1 &
    fi
    xvfb_pid=$!
    for ((i = 0; i < 200; i++)); do
        [ -s "$dispfile" ] && break
        kill -0 "$xvfb_pid" 2>/dev/null || break
        sleep 0.05
    done
    num="$(tr -dc 0-9 <"$dispfile")"
    rm -f "$dispfile"
    if [ -z "$num" ]; then
        end_pid "$xvfb_pid" Xvfb
        xvfb_pid=""
        return 1
    fi
    xvfb_display=":$num"
}

# Wine's own fonts (Marlett draws the caption buttons) are not found in its
# data folder here, so a prefix that shows windows to people gets copies in
# its Fonts folder.
install_wine_fonts() {
    local fonts="$1/drive_c/windows/Fonts"
    [ -d "$fonts" ] && cp -n /usr/share/wine/fonts/*.ttf "$fonts/" 2>/dev/null
    return 0
}
