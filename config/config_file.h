// config.ini beside the executable: loading the configured locks into the
// lock table at start-up, saving them at the end.
#pragma once

#include <windows.h>

// Room for a module file name of MAX_PATH characters and "\config.ini".
const int CONFIG_PATH_SIZE = MAX_PATH + 16;

// Whether loading tells of each configured device that is not connected
// with a box. A quiet start (in the tray, at sign-in) leaves it to the tab
// of the waiting lock.
enum MissingDeviceBoxes { SHOW_MISSING_DEVICES, QUIET_MISSING_DEVICES };

// Reads the program's own settings (the keys, the balloon) at start-up,
// before the locks: the keys are wanted as soon as the window exists. A
// missing file gives the defaults.
void LoadProgramSettings();
// Reads the configured locks at start-up and asks the main window to add
// them, those whose device is not connected too: they wait for it.
void LoadConfig(MissingDeviceBoxes boxes = SHOW_MISSING_DEVICES);
// Writes every active lock back at the orderly end of the program, in
// record order, then every lock kept because its name can be no device's.
void SaveConfig();

// Whether loading has read the whole file: a save before then would drop the
// locks not read yet.
bool ConfigLoaded();

// The same, on a file named by its path.
void LoadConfigFile(const wchar_t* path, MissingDeviceBoxes boxes = SHOW_MISSING_DEVICES);
void SaveConfigFile(const wchar_t* path);

// "config.ini" in the directory of the given module file name; a bare drive
// keeps the backslash of its root.
void ConfigPathBeside(const wchar_t* moduleFile, wchar_t path[CONFIG_PATH_SIZE]);

// Whether a directory entry with these attributes counts as the file: a
// plain file, read-only or not.
bool CountsAsConfigFile(DWORD attributes);
