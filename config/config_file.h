// config.ini beside the executable: loading the configured locks into the
// lock table at start-up, saving them at the end.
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
void LoadConfigFile(const wchar_t* path);
void SaveConfigFile(const wchar_t* path);

// "config.ini" in the directory of the given module file name; a bare drive
// keeps the backslash of its root.
void ConfigPathBeside(const wchar_t* moduleFile, wchar_t path[CONFIG_PATH_SIZE]);

// Whether a directory entry with these attributes counts as the file: a
// plain file, read-only or not.
bool CountsAsConfigFile(DWORD attributes);
