#include "mixer/capture_devices.h"

#include <stdlib.h>
#include <string.h>

#include "core/diag.h"
#include "core/process_handles.h"
#include "mixer/device_mixer.h"
#include "mixer/lock_enforcement.h"

namespace {

typedef char DeviceName[DEVICE_NAME_SIZE];

void ReportDevice(const char* event, const char* name) {
    DiagText(event);
    DiagText(name);
    DiagEndLine();
}

// The record of each wave-input id in a look: a record, or one of these.
const int NO_RECORD = -1; // not matched yet, or a name no free record holds
const int LEFT_OUT = -2;  // the device did not answer: no record moves to it

// mixerGetID's answer for an id that gave none.
const UINT NO_MIXER_ID = static_cast<UINT>(-1);

// One look at the device set, by wave-input id.
struct DeviceSet {
    int count;
    DeviceName* names;
    UINT* mixerIds;
    int* recordOf;
};

bool Taken(const int* recordOf, int count, int record) {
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

// The device is listed: it is connected, whatever its open comes to. An
// open that fails leaves it without a mixer, for the looks that follow to
// try again while it stays listed. False when the open failed as on a gone
// device: it may have gone again at once, so the look is made again soon.
bool Arrive(int record, int waveInId) {
    DeviceLockTable[record].waveInId = waveInId;
    ReportDevice("Device connected: ", DeviceLockTable[record].deviceName);
    return !DeviceHasGone(HoldArrivedLock(DeviceLockTable[record]));
}

// The arrays of one look, in one block; false when there is no memory.
bool AllocateDeviceSet(DeviceSet& set, int count) {
    set.count = count;
    size_t entries = count > 0 ? static_cast<size_t>(count) : 1;
    set.names = static_cast<DeviceName*>(calloc(entries, sizeof(DeviceName)));
    set.mixerIds = static_cast<UINT*>(calloc(entries, sizeof(UINT)));
    set.recordOf = static_cast<int*>(calloc(entries, sizeof(int)));
    return set.names && set.mixerIds && set.recordOf;
}

void FreeDeviceSet(DeviceSet& set) {
    free(set.names);
    free(set.mixerIds);
    free(set.recordOf);
}

// Step 1: every device's name and mixer id. A device whose line query fails
// as on a gone device is left out of this look; one that fails otherwise
// gets the name the query leaves, as at start-up (some drivers never answer
// it). False when the count changed meanwhile: the names may then belong to
// two different sets, and nothing is taken over.
bool ReadDeviceNames(DeviceSet& set) {
    MIXERLINEA line = WaveInLineQuery();
    for (int id = 0; id < set.count; ++id) {
        bool answered = !DeviceHasGone(ReadDeviceName(id, line, set.names[id]));
        set.recordOf[id] = answered ? NO_RECORD : LEFT_OUT;
        HMIXEROBJ object = reinterpret_cast<HMIXEROBJ>(static_cast<UINT_PTR>(id));
        if (mixerGetID(object, &set.mixerIds[id], MIXER_OBJECTF_WAVEIN) != MMSYSERR_NOERROR)
            set.mixerIds[id] = NO_MIXER_ID;
    }
    return static_cast<int>(waveInGetNumDevs()) == set.count;
}

// The wave-input id whose mixer a handle is on, or -1.
int WaveInIdOfHandle(const DeviceSet& set, HMIXER mixer) {
    UINT mixerId = NO_MIXER_ID;
    if (mixerGetID(reinterpret_cast<HMIXEROBJ>(mixer), &mixerId, MIXER_OBJECTF_HMIXER) !=
        MMSYSERR_NOERROR)
        return -1;
    for (int id = 0; id < set.count; ++id)
        if (mixerId != NO_MIXER_ID && set.mixerIds[id] == mixerId)
            return id;
    return -1;
}

// Step 2: a handle belongs to the device it is on now, whatever its name:
// two devices of one name are told apart by their handles. A handle that is
// on no device of the set (its device went, maybe to come back under the
// same name and place), or on a device that an earlier handle holds, is
// closed; its record is matched by name like one that never had a handle.
bool TieHandles(DeviceSet& set) {
    bool changed = false;
    for (int record = 0; record < deviceCount; ++record) {
        DeviceLock& lock = DeviceLockTable[record];
        if (!lock.mixer)
            continue;
        int id = WaveInIdOfHandle(set, lock.mixer);
        if (id >= 0 && set.recordOf[id] < 0) {
            set.recordOf[id] = record;
            continue;
        }
        if (IsConnected(lock))
            Depart(record);
        else
            ReleaseDepartedLock(lock);
        changed = true;
    }
    return changed;
}

// Step 3: the records of devices that went.
bool DepartUnmatched(const DeviceSet& set) {
    bool changed = false;
    for (int record = 0; record < deviceCount; ++record) {
        if (IsConnected(DeviceLockTable[record]) && !Taken(set.recordOf, set.count, record)) {
            Depart(record);
            changed = true;
        }
    }
    return changed;
}

// Step 4: devices that came (back), new names, and every record's id now. A
// lock whose device is connected but not open yet (its open failed) is tried
// again. Sets *settled to false when a device went again as it was opened.
bool ArriveMatched(const DeviceSet& set, bool* settled) {
    bool changed = false;
    for (int id = 0; id < set.count; ++id) {
        int record = set.recordOf[id];
        if (record == LEFT_OUT)
            continue;
        if (record == NO_RECORD) {
            // A name never seen in this run: a record of its own, no lock.
            record = AddDeviceRecord(set.names[id], NO_WAVE_IN);
            if (record < 0) {
                *settled = false;
                continue;
            }
            *settled = Arrive(record, id) && *settled;
            changed = true;
            continue;
        }
        DeviceLock& lock = DeviceLockTable[record];
        if (!IsConnected(lock)) {
            *settled = Arrive(record, id) && *settled;
            changed = true;
            continue;
        }
        lock.waveInId = id;
        if ((lock.flags & LOCK_ACTIVE) && !lock.mixer) {
            MMRESULT opened = HoldArrivedLock(lock);
            *settled = !DeviceHasGone(opened) && *settled;
            changed = changed || lock.mixer != nullptr;
        }
    }
    return changed;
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
    deviceTable.listedCount = deviceCount;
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
        if (recordOf[id] != NO_RECORD)
            continue;
        for (int record = 0; record < recordCount; ++record) {
            if (strcmp(records[record].deviceName, names[id]) == 0 &&
                !Taken(recordOf, count, record)) {
                recordOf[id] = record;
                break;
            }
        }
    }
}

DeviceLook RescanCaptureDevices() {
    DeviceSet set = {};
    DeviceLook look = DEVICES_UNSETTLED;
    if (AllocateDeviceSet(set, static_cast<int>(waveInGetNumDevs())) && ReadDeviceNames(set)) {
        bool settled = true;
        bool changed = TieHandles(set);
        MatchDevicesToRecords(set.names, set.count, DeviceLockTable, deviceCount, set.recordOf);
        // Departures first, so that no two records ever hold the same id.
        changed = DepartUnmatched(set) || changed;
        // The count this look's ids go by, which every open checks first.
        deviceTable.listedCount = set.count;
        changed = ArriveMatched(set, &settled) || changed;
        if (settled)
            look = changed ? DEVICES_CHANGED : DEVICES_UNCHANGED;
    }
    FreeDeviceSet(set);
    return look;
}
