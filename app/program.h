// The program's life in three steps: start-up up to the main loop, one pass
// of the loop, and what follows the loop. WinMain runs them; the tests run
// the same steps inside a test process.
#pragma once

#include <windows.h>

enum StartResult {
    PROGRAM_STARTED,
    // Another instance runs: its window was brought to the front.
    ANOTHER_INSTANCE_RUNS,
    // A window class or the main window could not be made (its line, if
    // any, is written), or there is no memory for the device table.
    START_FAILED,
};

// Enumerates the devices, applies the single-instance rule, opens the main
// window (shown unless the arguments ask for a start in the tray), adds the
// tray icon, makes the hidden picker and loads config.ini.
StartResult StartProgram(const char* arguments);

// Registers the main window's class and creates the window into mainWindow;
// false when either fails. From then on, a modal loop that runs while a lock
// is active runs the mute poll at its pace.
bool OpenMainWindow();
// Creates the hidden picker; false when its class could not be registered
// (a picker window that could not be made is no reason to stop).
bool OpenNewLockDialog();

// One pass of the main loop: drains the queue (until the poll is due, or
// for one pace when none is scheduled), holds the mute switches when
// the poll is due (at most every MUTE_POLL_PACE_MS, only while a lock is
// active), then waits until a message comes or the next poll is due, but at
// most maxWaitMs (with no lock active and no bound, until a message comes).
// True once the pass has retrieved WM_QUIT, with its exit code; that pass
// does not wait.
bool RunLoopPass(int* exitCode, DWORD maxWaitMs = INFINITE);

// After the loop: saves config.ini and unregisters the main window's class.
void EndProgram();
