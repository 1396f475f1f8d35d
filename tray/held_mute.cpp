#include "tray/held_mute.h"

#include "core/device_lock.h"
#include "mixer/device_mixer.h"
#include "tray/tray_icon.h"

void SetHeldMute(bool mute) {
    for (int device = 0; device < deviceCount; ++device) {
        DeviceLock& lock = DeviceLockTable[device];
        if ((lock.flags & (LOCK_ACTIVE | LOCK_MUTE)) != (LOCK_ACTIVE | LOCK_MUTE))
            continue;
        lock.lockedMute = mute ? LOCKED_MUTED : 0;
        // A waiting lock writes its held state when its device is back.
        SetControlValue(lock, lock.muteControlId, mute ? 1 : 0);
    }
    RefreshTrayState();
}
