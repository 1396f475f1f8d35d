// While a modal loop runs (a message box, a menu, a move or size of a
// window) the main loop does not, and with it its mute poll. The program
// keeps the poll going meanwhile: its watch is told when the first such loop
// begins, when the last one has ended, and when a lock is added while one
// runs (InModalLoop() tells which).
#pragma once

#include <windows.h>

struct ModalLoopWatch {
    void (*changed)();
};
// Until a watch is given, modal loops are only counted.
void SetModalLoopWatch(const ModalLoopWatch* watch);

// Around every modal loop; they nest.
void EnterModalLoop();
void LeaveModalLoop();

// Whether a modal loop is running now.
bool InModalLoop();

// A lock became active: if a modal loop runs, the watch is told, since the
// poll may now be needed there.
void LockAddedInModalLoop();

// MessageBoxA, with the mute poll kept running while the box is up.
int PollingMessageBox(HWND owner, const char* text, const char* caption, UINT type);
