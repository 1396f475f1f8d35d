// Registration of our two window classes, the main window's and the picker's.
#pragma once

#include <windows.h>

// Registers a class with the program's icon, the arrow cursor and the
// button-face background. False when the system refused it.
bool RegisterWindowClass(HINSTANCE instance, const char* name, WNDPROC procedure, HICON smallIcon);

// The diagnostic line for a failed class registration, with GetLastError.
void ReportClassRegistrationFailure();
