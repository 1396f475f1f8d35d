// The main window's child controls, shared by the window side and its tests;
// with the messages every layer may post to the window.
#pragma once

#include <windows.h>

#include "core/messages.h"

// Control IDs, in creation order; each also indexes controlWindows.
const int IDC_TABS = 1;
const int IDC_CLOSETAB = 2;
const int IDC_WELCOME = 3;
const int IDC_VOLGROUP = 4;
const int IDC_VOLLABEL = 5;
const int IDC_VOLVALUE = 6;
const int IDC_VOLLOCK = 7;
const int IDC_VOLSLIDER = 8;
const int IDC_MUTEGROUP = 9;
const int IDC_MUTELOCK = 10;
const int IDC_MUTED = 11;
const int IDC_CREDITS = 12;
// Shown on the page of a lock whose device is not connected.
const int IDC_NOTCONNECTED = 13;
// The line that says what the lock has undone.
const int IDC_UNDONE = 14;
// Slots of controlWindows: one per control ID, which run from 1, and slot 0,
// which stays empty.
const int CONTROL_SLOTS = IDC_UNDONE + 1;

// The main window's controls by ID, made and owned by the main window; null
// where a control does not exist.
extern HWND controlWindows[CONTROL_SLOTS];
