// The lock sections of config.ini, read into plain records and written back
// from them: no windows, no boxes, no lock table. The file is named by its
// wide path, which holds the letters of any user's folder; the profile
// functions keep the file itself ANSI text in the system's code page.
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
int ReadConfiguredLocks(const wchar_t* path, ConfiguredLock** locks);
void FreeConfiguredLocks(ConfiguredLock* locks);

// Writes section "Lock number" with all five keys.
void WriteLockSection(int number, const ConfiguredLock& lock, const wchar_t* path);
// Writes configuredLocks in section "default".
void WriteLockCount(int count, const wchar_t* path);

// The lock section numbers from 1 to limit among the given section names
// (each zero-terminated, the list ended by an empty name), ascending, each
// once, into numbers (room for one per name). Returns how many.
int LockSectionNumbers(const wchar_t* names, int limit, int* numbers);

// Whether a device name must be written between double quotes to be read
// back unchanged: the profile functions strip blanks at its ends and one
// pair of quotes around it.
bool NameNeedsQuotes(const char* name);

// Device names are ANSI text, as the mixer gives them; the profile functions'
// strings are wide. Through the ANSI code page: a character that the code
// page cannot hold becomes '?', and a text that does not fit in size bytes
// with its terminator is cut after a whole character.
void AnsiFromWide(const wchar_t* text, char* ansi, int size);
