// Registration and creation of the main window.
#pragma once

#include <windows.h>

// Registers the "Kestrune" class; on failure writes the diagnostic line and
// returns false.
bool RegisterMainWindowClass(HINSTANCE instance);

// Creates the main window, asking for an outer size of 400 x 265. Its
// WM_CREATE grows and centres it; its height limit then holds it at 233.
HWND CreateMainWindow(HINSTANCE instance);
