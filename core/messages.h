// The main window's private messages, in one place so that no two share a
// number: the tray icon's, and those that every layer may post to it.
#pragma once

#include <windows.h>

// The tray icon's callback message.
const UINT WM_TRAYICON = WM_USER + 1;

// Asks the main window to add and activate the lock of the device in lParam.
// Always posted, never sent.
const UINT WM_ADDLOCK = WM_USER + 2;
