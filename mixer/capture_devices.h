// The capture devices the system reports: listed once at start-up, and
// looked at again whenever the device set may have changed.
#pragma once

#include "core/device_lock.h"

// Lists the wave-input devices on standard output, creates the device lock
// table with one entry per device and names each entry. Warns in a message
// box when there is no device. False, after a diagnostic line, when there is
// no memory for the table: nothing can work then.
bool EnumerateCaptureDevices();

// What a look at the device set found.
enum DeviceLook {
    DEVICES_UNCHANGED,
    DEVICES_CHANGED, // the page or the tab strip may show something else now
    // The set changed while it was being read, or a device went again as it
    // was being opened: nothing or not all was taken over; look again.
    DEVICES_UNSETTLED,
};

// Enumerates the devices again and brings the table up to date: each device
// is matched to its record by name, records of devices that went are marked
// not connected and their mixers closed, devices that came back or are new
// get their current ids, and a lock waiting for its device holds it at once.
// One line per arrival and per departure. With checkHandles, a lock whose
// device went and came back between two looks (its handle is dead) is opened
// again too.
DeviceLook RescanCaptureDevices(bool checkHandles);

// The matching behind the rescan, apart from the system calls: for each of
// `count` devices in wave-input order, the lowest record of the same name
// that no earlier device took, or -1 for a name no free record holds.
void MatchDevicesToRecords(const char (*names)[DEVICE_NAME_SIZE], int count,
                           const DeviceLock* records, int recordCount, int* recordOf);
