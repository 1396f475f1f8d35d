#include "core/device_lock.h"

#include <math.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

namespace {

// A level times 100, in 32 bits, to the nearest whole percent.
int NearestPercent(double hundredfoldLevel) {
    return static_cast<int>(lround(hundredfoldLevel / 65535.0));
}

} // namespace

DeviceTable deviceTable = {};
DeviceLock*& DeviceLockTable = deviceTable.records;
int& deviceCount = deviceTable.count;

bool CreateDeviceLockTable(int count) {
    // At least one entry's worth, so that an empty table is still a valid
    // pointer; calloc gives the zero-filled entries.
    int capacity = count > 0 ? count : 1;
    DeviceLockTable = static_cast<DeviceLock*>(calloc(capacity, sizeof(DeviceLock)));
    deviceCount = DeviceLockTable ? count : 0;
    deviceTable.capacity = DeviceLockTable ? capacity : 0;
    for (int i = 0; i < deviceCount; ++i)
        DeviceLockTable[i].waveInId = i;
    return DeviceLockTable != nullptr;
}

int AddDeviceRecord(const char* name, int waveInId) {
    if (deviceCount == deviceTable.capacity || !DeviceLockTable) {
        int capacity = deviceTable.capacity > 0 ? 2 * deviceTable.capacity : 4;
        void* grown = realloc(DeviceLockTable, static_cast<size_t>(capacity) * sizeof(DeviceLock));
        if (!grown)
            return -1;
        DeviceLockTable = static_cast<DeviceLock*>(grown);
        deviceTable.capacity = capacity;
    }
    DeviceLock& record = DeviceLockTable[deviceCount];
    memset(&record, 0, sizeof record);
    CopyDeviceName(record.deviceName, name, CP_ACP);
    record.waveInId = waveInId;
    return deviceCount++;
}

bool IsConnected(const DeviceLock& lock) {
    return lock.waveInId != NO_WAVE_IN;
}

void CopyDeviceName(char* target, const char* name, UINT codePage) {
    int length = 0;
    while (name[length] && length < DEVICE_NAME_SIZE - 1) {
        // A double-byte character that does not fit whole is left out.
        bool lead = IsDBCSLeadByteEx(codePage, static_cast<BYTE>(name[length]));
        int size = lead && name[length + 1] ? 2 : 1;
        if (length + size > DEVICE_NAME_SIZE - 1)
            break;
        length += size;
    }
    memcpy(target, name, static_cast<size_t>(length));
    target[length] = '\0';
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
