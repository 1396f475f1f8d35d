// A lock's record as its tab and its device leave it, for the rules that
// read the table without a window or a mixer.
#pragma once

#include <windows.h>

#include "core/device_lock.h"

// An active lock on `name` holding what `flags` says; a connected device's
// mixer is open (a stand-in handle: nothing calls it), a waiting one's is not.
inline DeviceLock LockRecord(const char* name, DWORD flags, LONG volume, LONG mute,
                             bool connected = true) {
    DeviceLock lock = {};
    lstrcpynA(lock.deviceName, name, DEVICE_NAME_SIZE);
    lock.flags = flags | LOCK_ACTIVE;
    lock.lockedVolume = volume;
    lock.lockedMute = mute;
    lock.waveInId = connected ? 0 : NO_WAVE_IN;
    lock.mixer = connected ? reinterpret_cast<HMIXER>(1) : nullptr;
    return lock;
}
