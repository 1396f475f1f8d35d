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
    // The set changed while it was being read (nothing was taken over), or
    // a device's open failed as on a gone device (it may have gone again):
    // look again. The page and the tab strip may show something else too.
    DEVICES_UNSETTLED,
};

// Enumerates the devices again and brings the table up to date, in four
// steps. Every open handle is tied to the device it is on now (a handle whose
// device went is closed); the devices left are matched to the records left by
// name; records of devices that went are marked not connected; devices that
// came back or are new get their current ids, and a lock waiting for its
// device holds it at once. A device whose line query fails as on a gone
// device is left out: it gets no record and no lock moves to it. A device
// that answered is connected even when its open fails, with whatever code:
// its lock is tried again at every look while it stays listed. One line per
// arrival and departure.
DeviceLook RescanCaptureDevices();

// The matching by name behind the rescan, apart from the system calls: for
// each of `count` devices in wave-input order whose recordOf entry is -1, the
// lowest record of the same name that no device holds in recordOf yet, or -1
// for a name no free record holds. Entries that are set already (a record
// tied by its handle, or below -1 for a device left out) are kept.
void MatchDevicesToRecords(const char (*names)[DEVICE_NAME_SIZE], int count,
                           const DeviceLock* records, int recordCount, int* recordOf);
