// What the mute-locked devices read now against what they are held at, in
// one word: the state that the commands of scripts answer with, read from
// the devices at the moment of the answer.
#pragma once

#include <windows.h>

#include "core/device_lock.h"

enum MuteAnswer {
    // No connected device has an active mute lock.
    MUTE_ANSWER_NONE,
    // Every one reads muted, as held.
    MUTE_ANSWER_MUTED,
    // Every one reads as held, and at least one is held unmuted.
    MUTE_ANSWER_UNMUTED,
    // At least one cannot be read, or does not read what it is held at.
    MUTE_ANSWER_REFUSED,
};

// What one mute-locked, connected device reads against what it is held at.
struct HeldMuteReading {
    bool heldMuted;
    bool read; // the read worked
    bool readMuted;
};
// The answer for the devices so far (MUTE_ANSWER_NONE before the first) with
// one more device's reading.
MuteAnswer WithReading(MuteAnswer soFar, const HeldMuteReading& reading);

// The answer for the lock table now: reads the mute switch of each connected
// device that has an active mute lock (a device not connected reads nothing
// and counts for nothing).
MuteAnswer CurrentMuteAnswer();
