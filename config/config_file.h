// config.ini beside the executable: the configured locks.
#pragma once

#include <windows.h>

// Room for a module file name of MAX_PATH characters and "\config.ini".
const int CONFIG_PATH_SIZE = MAX_PATH + 16;

// Reads the configured locks at start-up and asks the main window to add them.
void LoadConfig();
// Writes every active lock back at the orderly end of the program, then
// every lock kept because its device was absent at start.
void SaveConfig();

// Whether loading has read the whole file: a save before then would drop the
// locks not read yet.
bool ConfigLoaded();

// The same, on a file named by its path.
void LoadConfigFile(const char* path);
void SaveConfigFile(const char* path);

// "config.ini" in the directory of the given module file name; a bare drive
// keeps the backslash of its root.
void ConfigPathBeside(const char* moduleFile, char path[CONFIG_PATH_SIZE]);

// Whether a directory entry with these attributes counts as the file: a
// plain file, read-only or not.
bool CountsAsConfigFile(DWORD attributes);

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
