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
