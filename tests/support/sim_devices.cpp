/*
 * Translates the simulated mixer's answers about one device into values that tests can compare,
 * with percentages turned into levels by PercentToLevel.
 */
#include "tests/support/sim_devices.h"

#include "core/device_lock.h"
#include "sim/sim_mixer.h"

int OpenHandles(int index) {
    SimDeviceInfo info = {};
    return SimGetDevice(index, &info) == 0 ? info.openHandles : -1;
}

DWORD LevelOf(int percent) {
    return static_cast<DWORD>(PercentToLevel(percent));
}

bool HeldAt(int index, int percent, bool muted) {
    return SimGetVolume(index) == LevelOf(percent) && (SimGetMute(index) != 0) == muted;
}
