// What both of our top-level windows, the main window and the picker, share:
// their class registration and, as they are created, the client-size fix,
// the centring and their Verdana fonts.
#pragma once

#include <windows.h>

#include "core/message_result.h"

// Registers a class with the program's icon, the arrow cursor and the
// button-face background. False when the system refused it.
bool RegisterWindowClass(HINSTANCE instance, const char* name, WNDPROC procedure, HICON smallIcon);

// The diagnostic line for a failed class registration, with GetLastError.
void ReportClassRegistrationFailure();

// The window was created with the outer size its client area should have:
// grows it by its frame and caption so that the client area gets that size,
// and centres it on the desktop. Returns the new outer size asked for
// (before the window's tracking limits apply).
SIZE GrowToClientSizeAndCentre(HWND window);

// Verdana at a size in points, for the device context's vertical resolution.
HFONT CreateVerdana(HDC dc, int points);

// WM_ENTERMENULOOP and WM_ENTERSIZEMOVE, and their exits: the window's menu
// loop, or a move or size of it, is a modal loop that keeps the main loop,
// and its mute poll, from running.
MessageResult OnEnterModalLoop();
MessageResult OnExitModalLoop();
