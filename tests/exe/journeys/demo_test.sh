#!/usr/bin/env bash
# make run's demo, run as a newcomer would, from its first start (the demo's
# first config.ini holds a lock at 60 % for a headset that is not there): it
# starts the program with its three devices on a virtual display, takes a
# picture of the window with its "not found" box drawn, answers the box; the
# headset comes, is held at 60 %, goes and comes back and is held again, all
# in Kestrune's own Wine session; another program reaches the devices
# through the command the demo prints; it ends when its window is closed,
# leaves nothing running behind it, and prints no failure on the way.
# KESTRUNE_DEMO_SECONDS only bounds it, should the close go astray.
#   demo_test.sh TOOLS_DIR BUILD_DIR
set -u
tools="$1"
build="$2"
. "$tools/lib.sh"
seconds=180
late="Bluetooth Headset"
out="$(mktemp)"
fail() { echo "FAIL: $*"; echo "--- demo output:"; cat "$out"; rm -f "$out"; exit 1; }

rm -f "$build/demo/screenshot.png" "$build/demo/config.ini"
env -u DISPLAY KESTRUNE_DEMO_SECONDS=$seconds "$tools/demo" "$build" >"$out" 2>&1 &
demo_pid=$!
# The headset's whole journey: it comes, goes and comes back (35 s or so
# once the window is up).
for ((i = 0; i < 150 * 5; i++)); do
    grep -q "^demo: \"$late\" connected again" "$out" && break
    kill -0 "$demo_pid" 2>/dev/null || break
    sleep 0.2
done
command="$(sed -n 's/^demo: act as another program from a second terminal, e.g.: //p' "$out")"
[ -n "$command" ] || { kill "$demo_pid"; wait "$demo_pid"; fail "the demo did not say how to reach the devices"; }
display="$(sed -n 's/^demo: no DISPLAY, running on the virtual display \(:[0-9]*\)$/\1/p' "$out")"
# The display's server, by its PID and start: once the demo has ended, the
# number may already belong to another program's new display. It is the
# Xvfb that holds the display's listening socket.
xvfb=""
inode="$(awk -v path="/tmp/.X11-unix/X${display#:}" '$NF == path && $6 == "01" { print $7; exit }' /proc/net/unix)"
for pid in $(pgrep -x Xvfb); do
    [ -n "$inode" ] && ls -l "/proc/$pid/fd" 2>/dev/null | grep -qF "socket:[$inode]" && xvfb=$pid
done
xvfb_start="$(proc_start "$xvfb")"

# The printed command, with "list" in place of the example's change.
listing="$(cd "$tools/.." && eval "${command% set 0 volume 20000} list" 2>&1 | tr -d '\r')"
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

# The headset, in Kestrune's own session: Kestrune saw it come, go and come
# back, and it is held at 60 % (as a percentage of the device's 65535).
[ "$(grep -c "^Device connected: $late"$'\r$' "$out")" = 2 ] &&
    [ "$(grep -c "^Device disconnected: $late"$'\r$' "$out")" = 1 ] ||
    fail "Kestrune did not see \"$late\" come, go and come back"
level="$(sed -n "s/^[0-9]*  \"$late\"  volume=\([0-9]*\) .*/\1/p" <<<"$listing")"
[ -n "$level" ] && [ $(((level * 100 + 32767) / 65535)) = 60 ] ||
    fail "\"$late\" is not held at 60 % (its level: '$level'): $listing"
for said in "connected at full volume; its lock set it to 60 % at once" \
    "unplugged: its tab waits for it" \
    "connected again at full volume; its lock set it to 60 % at once"; do
    grep -qxF "demo: \"$late\" $said" "$out" || fail "the demo did not say: \"$late\" $said"
done

# Nothing that tells of a failure: not the demo's, its tools' or Wine's, nor
# Kestrune's, but for the failed calls on the headset that was pulled out
# from under it (written once, as the README says).
failures="$(tr -d '\r' <"$out" | grep -E '^(wine-run|mixsim|dialog_pilot):|:err:|did not|could not|cannot|missing|[Ff]ail|[Ee]rror|Mute hotkey' |
    grep -vE "^Error #[0-9]+ [a-z ]+ for $late\$")"
[ -z "$failures" ] || fail "the demo printed failures: $failures"

# The picture: the window with its box drawn over it, not a black hole
# where the box is (pure black is the text only, a few per cent).
picture="$build/demo/screenshot.png"
size="$(identify -format '%wx%h' "$picture" 2>/dev/null)"
[ "$size" = 408x233 ] || fail "no picture of the 408x233 window (got '$size')"
black="$(convert "$picture" -alpha off -fill white +opaque black -format '%[fx:round(100 * (1 - mean))]' info:)"
[ "$black" -lt 10 ] || fail "$black % of the picture is black: the box is not drawn"
grep -qF "demo: answered Kestrune's box with OK, as you would: Previously configured device not found! \"$late\"" "$out" ||
    fail "the demo did not answer the \"not found\" box"

[ -n "$display" ] || fail "the demo did not name its virtual display"
[ -n "$xvfb_start" ] || fail "the server of the virtual display $display was not found while the demo ran"
pid_is "$xvfb" Xvfb "$xvfb_start" && fail "the virtual display $display is still there (Xvfb $xvfb)"
if ps -eo args | grep -F "$build/demo/" | grep -v grep >/dev/null; then
    fail "processes of the demo are still running: $(ps -eo pid,args | grep -F "$build/demo/" | grep -v grep)"
fi
rm -f "$out"
echo "demo started, held the headset at 60 % as it came, went and came back, was reached by the mixer tool and ended cleanly"
