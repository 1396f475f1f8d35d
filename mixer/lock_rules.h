// The lock rules' decisions, apart from the calls that carry them out.
#pragma once

#include <windows.h>

#include "core/device_lock.h"

// Volumes are compared in whole percent, never as raw levels: a level that
// reads as the held percentage is left alone.
inline bool VolumeDiffersFromLock(DWORD level, LONG lockedVolume) {
    return DeviceLevelToPercent(level) != LevelToPercent(lockedVolume);
}

// Mute values are compared as states: -1 and 1 both mean muted.
inline bool MuteStateDiffers(DWORD mute, LONG lockedMute) {
    return (mute != 0) != (lockedMute != 0);
}

inline const ControlReading& ReadingOf(const DeviceLock& lock, bool mute) {
    return mute ? lock.reading.mute : lock.reading.volume;
}

// Whether a value read is the held one as far as the device can hold it: the
// held state, the held percentage, or the percentage of the nearest level
// the device moved to for the held volume.
inline bool ReadsHeld(const DeviceLock& lock, bool mute, DWORD value) {
    if (mute)
        return !MuteStateDiffers(value, lock.lockedMute);
    return !VolumeDiffersFromLock(value, lock.lockedVolume) ||
           (lock.reading.nearestFor == lock.lockedVolume &&
            DeviceLevelToPercent(value) == DeviceLevelToPercent(lock.reading.nearestLevel));
}

// How far a level is from the held one.
inline DWORD LevelGap(DWORD level, LONG held) {
    DWORD target = static_cast<DWORD>(held);
    return level > target ? level - target : target - level;
}

// Whether a level a write moved the device to is the nearest it takes for
// the held volume: nearer to it than before. A level another program set in
// the same moment may be anywhere; it is not taken for the nearest unless
// it comes nearer.
inline bool IsNearestLevel(DWORD before, DWORD after, LONG held) {
    return LevelGap(after, held) < LevelGap(before, held);
}

// The highest level a mixer's volume takes.
const DWORD MAX_MIXER_LEVEL = 65535;

// A write of the held volume that leaves a device where it was finds it
// either refusing or already on the nearest step it takes. Told apart by
// moving it away from the held level, by a distance that starts at about one
// percent and doubles until the device moves (the next step) or the range
// ends, and writing the held level again.
const DWORD FIRST_STEP_PROBE = 655;

// The level `distance` further from the held one than `level`, within the
// mixer's range; `level` itself where the range ends on that side.
inline DWORD LevelAwayFromHeld(DWORD level, LONG held, DWORD distance) {
    if (level <= static_cast<DWORD>(held))
        return level > distance ? level - distance : 0;
    return MAX_MIXER_LEVEL - level > distance ? level + distance : MAX_MIXER_LEVEL;
}

// A value read is another program's change when it differs from what the
// device read last (the lock's own writes are read back), or when a notice
// of a change brings the first read of the control since it was opened. The
// poll's first read after an open finds only where the device was: the
// lock's first write is no undone change.
inline bool IsOutsideChange(const ControlReading& was, bool read, DWORD value, bool noticed) {
    return read && (was.known ? value != was.value : noticed);
}

// Whether the lock of that control is on and its device refuses it.
inline bool Refuses(const DeviceLock& lock, bool mute) {
    return (lock.flags & (mute ? LOCK_MUTE : LOCK_VOLUME)) && ReadingOf(lock, mute).refuses;
}

// What the devices of the active mute locks read, of those connected and
// open: the icon, the menu's check mark and anyone who asks go by it.
enum MuteReading {
    MUTE_NO_LOCK,      // there is no such device
    MUTE_ALL_MUTED,    // every one reads muted
    MUTE_SOME_UNMUTED, // one at least reads unmuted (or could not be read)
    MUTE_REFUSED,      // and of those, one at least refuses its held mute
};
inline MuteReading ReadMuteLocks(const DeviceLock* table, int count) {
    MuteReading result = MUTE_NO_LOCK;
    for (int i = 0; i < count; ++i) {
        const DeviceLock& lock = table[i];
        if ((lock.flags & (LOCK_ACTIVE | LOCK_MUTE)) != (LOCK_ACTIVE | LOCK_MUTE) ||
            !IsConnected(lock) || !lock.mixer)
            continue;
        const ControlReading& mute = lock.reading.mute;
        if (mute.known && mute.value) {
            if (result == MUTE_NO_LOCK)
                result = MUTE_ALL_MUTED;
        } else if (result != MUTE_REFUSED) {
            result = mute.refuses ? MUTE_REFUSED : MUTE_SOME_UNMUTED;
        }
    }
    return result;
}
