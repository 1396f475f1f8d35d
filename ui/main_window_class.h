// Registration and creation of the main window.
#pragma once

#include <windows.h>

// Registers the "Kestrune" class; on failure writes the diagnostic line and
// returns false.
bool RegisterMainWindowClass(HINSTANCE instance);

// Creates the main window at its requested size of 400 x 265.
HWND CreateMainWindow(HINSTANCE instance);
