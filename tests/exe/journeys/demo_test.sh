#!/usr/bin/env bash
# make run's demo, run as a newcomer would: it starts the program with its
# three devices on a virtual display, takes a picture of the window, lets
# another program reach the devices through the command it prints, ends when
# its window is closed, and leaves nothing running behind it.
# KESTRUNE_DEMO_SECONDS only bounds it, should the close go astray.
#   demo_test.sh TOOLS_DIR BUILD_DIR
set -u
tools="$1"
build="$2"
seconds=240
out="$(mktemp)"
fail() { echo "FAIL: $*"; echo "--- demo output:"; cat "$out"; rm -f "$out"; exit 1; }

rm -f "$build/demo/screenshot.png"
env -u DISPLAY KESTRUNE_DEMO_SECONDS=$seconds "$tools/demo" "$build" >"$out" 2>&1 &
demo_pid=$!
for ((i = 0; i < 600; i++)); do
    grep -q "act as another program" "$out" && break
    kill -0 "$demo_pid" 2>/dev/null || break
    sleep 0.2
done
command="$(sed -n 's/^demo: act as another program from a second terminal, e.g.: //p' "$out")"
[ -n "$command" ] || { kill "$demo_pid"; wait "$demo_pid"; fail "the demo did not say how to reach the devices"; }
display="$(sed -n 's/^demo: no DISPLAY, running on the virtual display \(:[0-9]*\)$/\1/p' "$out")"

# The printed command, with "list" in place of the example's change.
listing="$(cd "$tools/.." && eval "${command% set 0 volume 20000} list" 2>&1)"
# Closed as a user would: the window is asked to close (WM_CLOSE), from the
# demo's own Wine session.
arch="$("$tools/pe-arch" "$build/bin/Kestrune.exe")"
(cd "$tools/.." && eval "${command%% --sim *} --arch $arch --timeout 60 taskkill /im Kestrune.exe" >/dev/null 2>&1)
wait "$demo_pid"
status=$?

[ $status -eq 0 ] || fail "the demo ended with status $status"
grep -q '^demo: Kestrune ended with status 0' "$out" || fail "the demo did not end when its window was closed"
grep -q '^ 0) Desk Microphone' "$out" || fail "no device listing from Kestrune"
grep -q '^ 2) Line In' "$out" || fail "the third device is missing"
case "$listing" in
*'0  "Desk Microphone"  volume=42000'*'2  "Line In"  volume=52000'*) ;;
*) fail "the mixer tool did not reach the running demo's devices: $listing" ;;
esac
size="$(identify -format '%wx%h' "$build/demo/screenshot.png" 2>/dev/null)"
[ "$size" = 408x233 ] || fail "no picture of the 408x233 window (got '$size')"
[ -n "$display" ] || fail "the demo did not name its virtual display"
if DISPLAY="$display" timeout 10 xdotool getmouselocation >/dev/null 2>&1; then
    fail "the virtual display $display is still there"
fi
if ps -eo args | grep -F "$build/demo/" | grep -v grep >/dev/null; then
    fail "processes of the demo are still running: $(ps -eo pid,args | grep -F "$build/demo/" | grep -v grep)"
fi
rm -f "$out"
echo "demo started, was reached by the mixer tool and ended cleanly"
