#include "core/device_lock.h"

#include <math.h>
#include <stdint.h>
#include <stdlib.h>

namespace {

// A level times 100, in 32 bits, to the nearest whole percent.
int NearestPercent(double hundredfoldLevel) {
    return static_cast<int>(lround(hundredfoldLevel / 65535.0));
}

} // namespace

DeviceLock* DeviceLockTable = nullptr;
int deviceCount = 0;

bool CreateDeviceLockTable(int count) {
    // At least one entry's worth, so that an empty table is still a valid
    // pointer; calloc gives the zero-filled entries.
    DeviceLockTable = static_cast<DeviceLock*>(calloc(count > 0 ? count : 1, sizeof(DeviceLock)));
    deviceCount = DeviceLockTable ? count : 0;
    return DeviceLockTable != nullptr;
}

bool IsDeviceIndex(LPARAM value) {
    return value >= 0 && value < deviceCount;
}

int ClampPercent(int percent) {
    if (percent < MIN_PERCENT)
        return MIN_PERCENT;
    return percent > MAX_PERCENT ? MAX_PERCENT : percent;
}

int PercentToLevel(int percent) {
    if (percent == 100)
        return 65535;
    // p * 656 + p / 3 keeps every percentage's level reading back as the same
    // percentage. Unsigned, so that out-of-range values wrap instead of
    // overflowing.
    uint32_t p = static_cast<uint32_t>(percent);
    return static_cast<int32_t>(p * 656u + p / 3u);
}

int LevelToPercent(int level) {
    return NearestPercent(static_cast<int32_t>(static_cast<uint32_t>(level) * 100u));
}

int DeviceLevelToPercent(DWORD level) {
    return NearestPercent(static_cast<uint32_t>(level) * 100u);
}
