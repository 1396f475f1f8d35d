#include "mixer/capture_devices.h"

#include <stdlib.h>
#include <string.h>

#include "core/diag.h"
#include "core/process_handles.h"
#include "mixer/device_mixer.h"
#include "mixer/lock_enforcement.h"

namespace {

typedef char DeviceName[DEVICE_NAME_SIZE];

// A device's product name, from the wave-in destination line of its mixer.
// The record is not cleared between queries: a failed query leaves the name
// of the last successful one, which the device then gets.
MMRESULT ReadDeviceName(int waveInId, MIXERLINEA& line, char* name) {
    MMRESULT result =
        mixerGetLineInfoA(reinterpret_cast<HMIXEROBJ>(static_cast<UINT_PTR>(waveInId)), &line,
                          MIXER_OBJECTF_WAVEIN | MIXER_GETLINEINFOF_COMPONENTTYPE);
    CopyDeviceName(name, line.Target.szPname, CP_ACP);
    return result;
}

MIXERLINEA WaveInLineQuery() {
    MIXERLINEA line = {};
    line.cbStruct = sizeof line;
    line.dwComponentType = MIXERLINE_COMPONENTTYPE_DST_WAVEIN;
    return line;
}

void ReportDevice(const char* event, const char* name) {
    DiagText(event);
    DiagText(name);
    DiagEndLine();
}

bool TakenEarlier(const int* recordOf, int count, int record) {
    for (int i = 0; i < count; ++i)
        if (recordOf[i] == record)
            return true;
    return false;
}

// The device of a record went: its lock waits, with no handle left open.
void Depart(int record) {
    ReleaseDepartedLock(DeviceLockTable[record]);
    DeviceLockTable[record].waveInId = NO_WAVE_IN;
    ReportDevice("Device disconnected: ", DeviceLockTable[record].deviceName);
}

// False when the device went again before its lock could open it: it then
// counts as not connected, and arrives at the next look.
bool Arrive(int record, int waveInId) {
    DeviceLockTable[record].waveInId = waveInId;
    ReportDevice("Device connected: ", DeviceLockTable[record].deviceName);
    MMRESULT opened = HoldArrivedLock(DeviceLockTable[record]);
    if (!DeviceHasGone(opened))
        return true;
    DeviceLockTable[record].waveInId = NO_WAVE_IN;
    return false;
}

} // namespace

bool EnumerateCaptureDevices() {
    DiagText("Enumerating input devices...");
    DiagEndLine();

    if (!CreateDeviceLockTable(static_cast<int>(waveInGetNumDevs()))) {
        DiagText("Error! Failed to allocate the device lock table");
        DiagEndLine();
        return false;
    }
    if (deviceCount == 0)
        MessageBoxA(nullptr, "Warning!\r\nNo wave input devices found!", PRODUCT_NAME,
                    MB_ICONWARNING);

    MIXERLINEA line = WaveInLineQuery();
    for (int i = 0; i < deviceCount; ++i) {
        DeviceLock& lock = DeviceLockTable[i];
        MMRESULT result = ReadDeviceName(i, line, lock.deviceName);
        if (result != MMSYSERR_NOERROR) {
            DiagText("Failed to get line info for device ");
            DiagSigned(i);
            DiagText(": 0x");
            DiagHex(result);
            DiagEndLine();
        }
        DiagSigned(i);
        DiagText(") ");
        DiagText(lock.deviceName);
        DiagEndLine();
    }
    return true;
}

void MatchDevicesToRecords(const char (*names)[DEVICE_NAME_SIZE], int count,
                           const DeviceLock* records, int recordCount, int* recordOf) {
    for (int id = 0; id < count; ++id) {
        recordOf[id] = -1;
        for (int record = 0; record < recordCount; ++record) {
            if (strcmp(records[record].deviceName, names[id]) == 0 &&
                !TakenEarlier(recordOf, id, record)) {
                recordOf[id] = record;
                break;
            }
        }
    }
}

DeviceLook RescanCaptureDevices(bool checkHandles) {
    int count = static_cast<int>(waveInGetNumDevs());
    DeviceName* names = static_cast<DeviceName*>(calloc(count > 0 ? count : 1, sizeof(DeviceName)));
    int* recordOf = static_cast<int*>(calloc(count > 0 ? count : 1, sizeof(int)));
    if (!names || !recordOf) {
        free(names);
        free(recordOf);
        return DEVICES_UNSETTLED;
    }
    // Names read while devices come and go may belong to two different sets:
    // such a look is not taken over.
    bool settled = true;
    MIXERLINEA line = WaveInLineQuery();
    for (int id = 0; id < count; ++id)
        settled = !DeviceHasGone(ReadDeviceName(id, line, names[id])) && settled;
    settled = settled && static_cast<int>(waveInGetNumDevs()) == count;
    if (!settled) {
        free(names);
        free(recordOf);
        return DEVICES_UNSETTLED;
    }
    MatchDevicesToRecords(names, count, DeviceLockTable, deviceCount, recordOf);

    bool changed = false;
    // Departures first, so that no two records ever hold the same id.
    int known = deviceCount;
    for (int record = 0; record < known; ++record) {
        if (IsConnected(DeviceLockTable[record]) && !TakenEarlier(recordOf, count, record)) {
            Depart(record);
            changed = true;
        }
    }
    for (int id = 0; id < count; ++id) {
        int record = recordOf[id];
        if (record < 0) {
            // A name never seen in this run: a record of its own, no lock.
            record = AddDeviceRecord(names[id], NO_WAVE_IN);
            if (record < 0) {
                settled = false;
                continue;
            }
            settled = Arrive(record, id) && settled;
            changed = true;
        } else if (!IsConnected(DeviceLockTable[record])) {
            settled = Arrive(record, id) && settled;
            changed = true;
        } else {
            DeviceLock& lock = DeviceLockTable[record];
            lock.waveInId = id;
            if (checkHandles && lock.mixer && MixerHasGone(lock)) {
                // Unplugged and plugged in again between two looks.
                Depart(record);
                settled = Arrive(record, id) && settled;
                changed = true;
            }
        }
    }
    free(names);
    free(recordOf);
    if (!settled)
        return DEVICES_UNSETTLED;
    return changed ? DEVICES_CHANGED : DEVICES_UNCHANGED;
}
