// The program's own start-up, run inside a test process: the devices of the
// simulated mixer are enumerated and the real main window (with its dialog)
// is created, so that tests can send it messages and look at its controls.
#pragma once

#include <windows.h>

// Enumerates the devices, registers the class and creates, shows and keeps
// the main window in mainWindow, as start-up does (without the tray icon
// and without loading config.ini). Returns mainWindow.
HWND StartMainWindow();

// Runs the main loop's passes (drain, mute poll, 1 ms sleep) for about ms
// milliseconds.
void RunLoopFor(int ms);

// Closes the main window and runs the loop until WM_QUIT; false if it did
// not come within two seconds.
bool CloseMainWindow();
