// The main window's private messages that every layer may post to it.
#pragma once

#include <windows.h>

// Asks the main window to add and activate the lock of the device in lParam.
// Always posted, never sent.
const UINT WM_ADDLOCK = WM_USER + 2;
