#!/usr/bin/env bash
# Runs the real-mixer journey (real_mixer_test.cpp) against Wine's own winmm,
# on a PulseAudio server with a null source that this script starts in a
# private runtime folder and stops again by its PID. Exit 77 (skipped) with
# one line when PulseAudio cannot start here.
#   real_mixer_test.sh TOOLS_DIR BUILD_DIR
set -u
tools="$1"
build="$2"
runtime="$(mktemp -d)"
app="$(mktemp -d)"
pulse_pid=""
cleanup() {
    if [ -n "$pulse_pid" ]; then
        kill "$pulse_pid" 2>/dev/null
        wait "$pulse_pid" 2>/dev/null
    fi
    rm -rf "$runtime" "$app"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

if ! command -v pulseaudio >/dev/null; then
    echo "SKIP: pulseaudio is not installed"
    exit 77
fi
export XDG_RUNTIME_DIR="$runtime"
HOME="$runtime" pulseaudio -n --daemonize=no --exit-idle-time=-1 --disable-shm=yes \
    --load="module-native-protocol-unix auth-anonymous=1" \
    --load="module-null-source source_name=kestrune_mic" \
    --load="module-null-sink sink_name=kestrune_out" >"$runtime/pulse.log" 2>&1 &
pulse_pid=$!
export PULSE_SERVER="unix:$runtime/pulse/native"
for ((i = 0; i < 100; i++)); do
    HOME="$runtime" pactl list short sources 2>/dev/null | grep -q kestrune_mic && break
    kill -0 "$pulse_pid" 2>/dev/null || break
    sleep 0.1
done
if ! HOME="$runtime" pactl list short sources 2>/dev/null | grep -q kestrune_mic; then
    echo "SKIP: PulseAudio did not start: $(grep -m1 '^E:' "$runtime/pulse.log")"
    exit 77
fi

# A folder without the test winmm.dll: both programs load Wine's own.
cp "$build/bin/real_mixer_tests.exe" "$build/bin/Kestrune.exe" "$app/"
"$tools/wine-run" --home "$build/wine-real" --timeout 240 "$app/real_mixer_tests.exe"
