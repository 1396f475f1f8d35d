// The lock sections of config.ini, read into plain records and written back
// from them: no windows, no boxes, no lock table.
#pragma once

#include <windows.h>

// A device name as it may stand in the file: longer than any device's name,
// so that a name that matches no device is still kept whole.
const int CONFIGURED_NAME_SIZE = 256;

// One lock section's values, as they are held.
struct ConfiguredLock {
    char deviceName[CONFIGURED_NAME_SIZE];
    DWORD flags; // LOCK_VOLUME, LOCK_MUTE
    LONG lockedVolume;
    LONG lockedMute;
};

// The sections "Lock 1" up to configuredLocks that the file holds with a
// device name, in section order, into an array from the process heap that
// the caller frees with FreeConfiguredLocks. Returns how many; 0 (and a null
// array) when there are none or no memory.
int ReadConfiguredLocks(const char* path, ConfiguredLock** locks);
void FreeConfiguredLocks(ConfiguredLock* locks);

// Writes section "Lock number" with all five keys.
void WriteLockSection(int number, const ConfiguredLock& lock, const char* path);
// Writes configuredLocks in section "default".
void WriteLockCount(int count, const char* path);

// A boolean value as read (at most four characters): "true" in any case.
bool IsTrueValue(const char* value);

// The lock section numbers from 1 to limit among the given section names
// (each zero-terminated, the list ended by an empty name), ascending, each
// once, into numbers (room for one per name). Returns how many.
int LockSectionNumbers(const char* names, int limit, int* numbers);

// Whether a device name must be written between double quotes to be read
// back unchanged: the profile functions strip blanks at its ends and one
// pair of quotes around it.
bool NameNeedsQuotes(const char* name);
