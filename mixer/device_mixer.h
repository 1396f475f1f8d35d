// A lock's open mixer: opening it with the main window as notification
// target, reading and writing its volume and mute controls, closing it; and
// the name of the device at a wave-input id, as its mixer gives it.
// A failure writes one diagnostic line at the start of a run of the same
// failure (opens, lookups, reads, writes); closing and the name queries
// write none.
#pragma once

#include <windows.h>

#include "core/device_lock.h"

// The fixed line whose volume and mute controls the locks act on.
const DWORD LOCK_LINE_ID = 0xFFFF0000;

// What a read or write of a control came to. A call that failed as calls on
// a gone device do says so every time: its handle stays dead even when the
// device comes back, and the system's own notice of the change may not come,
// so the caller asks for a look at the device set.
enum ControlCall { CALL_DONE, CALL_FAILED, CALL_DEVICE_GONE };

// Opens the mixer of the device with wave-input id `waveInId` (its place in
// the system's list now, not a record index) and looks up both controls.
// Returns 0 once the mixer is open (found or not), else mixerOpen's code.
MMRESULT OpenDeviceMixer(int waveInId, DeviceLock& lock);

// Whether the lock's device is connected and its mixer open: only then can
// its lock hold it.
bool HasOpenMixer(const DeviceLock& lock);

// Closes the lock's mixer, if it is open, and forgets its handle: from then
// on the calls below do nothing for this lock.
void CloseDeviceMixer(DeviceLock& lock);

// The control's current value; 0 when the read fails.
DWORD GetControlValue(DeviceLock& lock, DWORD controlId);

// The same, telling what the read came to: with a failure, or no open mixer
// (CALL_FAILED), the value is 0.
ControlCall ReadControlValue(DeviceLock& lock, DWORD controlId, DWORD* value);

ControlCall SetControlValue(DeviceLock& lock, DWORD controlId, DWORD value);

// A device's product name, from the wave-in destination line of its mixer,
// asked for with a WaveInLineQuery. The record is not cleared between
// queries: a failed query leaves the name of the last successful one, which
// the device then gets.
MMRESULT ReadDeviceName(int waveInId, MIXERLINEA& line, char* name);
MIXERLINEA WaveInLineQuery();

// Whether a connected record's wave-input id still names its device: the
// system lists as many devices as at the last look and the device at the id
// has the record's name. True for a record that is not connected (there is
// nothing to open).
bool DeviceIdStillNames(int record);

// Whether a call failed because its device has gone: its handle stays dead
// even when the device comes back.
bool DeviceHasGone(MMRESULT result);
