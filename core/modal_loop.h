// While a modal loop runs (a message box, a menu, a move or size of a
// window) the main loop does not, and with it its mute poll. The window side
// keeps the poll going meanwhile: it is told when the first such loop begins
// and when the last one has ended.
#pragma once

#include <windows.h>

struct ModalLoopWatch {
    void (*firstBegins)();
    void (*lastEnded)();
};
// Until a watch is given, modal loops are only counted.
void SetModalLoopWatch(const ModalLoopWatch* watch);

// Around every modal loop; they nest.
void EnterModalLoop();
void LeaveModalLoop();

// Whether a modal loop is running now.
bool InModalLoop();

// MessageBoxA, with the mute poll kept running while the box is up.
int PollingMessageBox(HWND owner, const char* text, const char* caption, UINT type);
