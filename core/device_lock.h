// The table of device locks: one record per capture device seen during this
// run, and one per lock of config.ini whose device is not connected at the
// start, shared by every part of the program. At start record i is
// wave-input device i; the file's waiting locks, and devices that arrive
// later with a new name, get records after them. A record never moves in the
// order, so its index names the device for the whole run, while its
// wave-input id follows the system's numbering.
#pragma once

#include <windows.h>
#include <mmsystem.h>

// Bits of DeviceLock::flags.
const DWORD LOCK_VOLUME = 1; // the volume lock is enabled
const DWORD LOCK_MUTE = 2;   // the mute lock is enabled
const DWORD LOCK_ACTIVE = 4; // the device has a lock (and a tab)

const int DEVICE_NAME_SIZE = 32; // bytes, terminating zero included

// DeviceLock::waveInId of a device that is not connected now.
const int NO_WAVE_IN = -1;

// The held volume as the user sees it, in whole percent.
const int MIN_PERCENT = 0;
const int MAX_PERCENT = 100;

// DeviceLock::lockedMute of a lock set to muted from the page or the file.
// Restores write the held value as it is (-1, all bits set); the "Device
// Muted:" box itself writes 1. Both mean muted.
const LONG LOCKED_MUTED = -1;

// One control of a device as the lock enforcement last read it.
struct ControlReading {
    DWORD value; // what the device read last
    bool known;  // the last read worked, since the mixer was opened
    // The device did not take the last write of the held value: the call
    // failed, or the device read what it read before.
    bool refuses;
};

// What the lock enforcement found on a device, reset when its mixer opens.
struct DeviceReading {
    ControlReading volume;
    ControlReading mute;
    // A device whose volume moves in steps cannot read every held level: the
    // level it moved to when nearestFor was written is the held one as far
    // as it can hold it.
    DWORD nearestLevel;
    LONG nearestFor;
    // GetTickCount of the last write that a refusing control was given.
    DWORD retriedAt;
};

// What a lock has undone since the program started: its page's "Undone:"
// line.
struct UndoneTally {
    unsigned count;
    SYSTEMTIME last; // local time of the last one
    bool fight;      // the last one came in a fight: something keeps changing the device
};

struct DeviceLock {
    HMIXER mixer; // null while no mixer is open
    DWORD volumeControlId;
    DWORD muteControlId;
    DWORD flags;
    LONG lockedVolume; // mixer units, 0..65535
    LONG lockedMute;   // 0 is not muted, any other value is muted
    char deviceName[DEVICE_NAME_SIZE];
    // The code of the last read and of the last write that failed, 0 once
    // one succeeds: a call that keeps failing the same way is reported once.
    MMRESULT readFailure;
    MMRESULT writeFailure;
    // The device's wave-input id now, or NO_WAVE_IN while it is not
    // connected: ids are positions, renumbered as devices come and go.
    int waveInId;
    DeviceReading reading;
    UndoneTally undone;
};

// The table, created by the device enumeration at start-up, grown by the
// file's waiting locks and as devices arrive, never freed. Its records may
// move in memory when it grows: hold an index across anything that may add a
// record, not a pointer.
struct DeviceTable {
    DeviceLock* records;
    int count;    // records, connected or not
    int capacity; // records there is room for
    // How many wave-input devices the system listed at the look that gave
    // the records their ids: an id is trusted only while the count is the
    // same.
    int listedCount;
};
extern DeviceTable deviceTable;
// The names every part of the program reads and writes the records and
// their count by: the table's own fields. deviceCount counts records, those
// of devices not connected now too.
extern DeviceLock*& DeviceLockTable;
extern int& deviceCount;

// Creates the table with `count` zero-filled entries, entry i for wave-input
// device i. False, with no table and a count of 0, when there is no memory.
bool CreateDeviceLockTable(int count);

// Appends a zero-filled record for a device of that name (cut to fit) and
// wave-input id. Returns its index, or -1 when there is no memory for it.
int AddDeviceRecord(const char* name, int waveInId);

// Whether the device is connected now.
bool IsConnected(const DeviceLock& lock);

// Copies a device name into a record's field, cut to fit at a character
// boundary of the given code page, so that no lone lead byte is left.
void CopyDeviceName(char* target, const char* name, UINT codePage);

// Whether a number names an entry of the table. Any process can post to our
// windows, so an index that arrives in a message is checked before it is used.
bool IsDeviceIndex(LPARAM value);

// A percentage brought into MIN_PERCENT..MAX_PERCENT.
int ClampPercent(int percent);

// Percent (0..100) to mixer level (0..65535).
int PercentToLevel(int percent);

// Held level (signed) to the nearest whole percent.
int LevelToPercent(int level);

// The same for a level read from a device, taken as unsigned: a level above
// the signed range gives a large percentage, not a negative one.
int DeviceLevelToPercent(DWORD level);
