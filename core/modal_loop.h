// While a modal loop runs (a message box, a menu, a move or size of the main
// window) the main loop does not, and with it its mute poll. A timer of the
// main window carries the poll on until the last such loop has ended.
#pragma once

#include <windows.h>

// The main window's timer that runs the mute poll during a modal loop.
const UINT_PTR MODAL_POLL_TIMER = 1;
// The shortest period a timer has; the system rounds it up to its own tick.
const UINT MODAL_POLL_MS = 10;

// Around every modal loop; they nest.
void EnterModalLoop();
void LeaveModalLoop();

// Whether a modal loop is running now.
bool InModalLoop();

// MessageBoxA, with the mute poll kept running while the box is up.
int PollingMessageBox(HWND owner, const char* text, const char* caption, UINT type);
