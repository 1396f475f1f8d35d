// The main window's child controls, its private messages and the tray menu
// commands, shared by every part of the program that touches the window.
#pragma once

#include <windows.h>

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
const int CONTROL_COUNT = 14; // IDs run from 1; slot 0 stays empty

// The tray icon's callback message.
const UINT WM_TRAYICON = WM_USER + 1;
// Asks the main window to add and activate the lock of the device in lParam.
// Always posted, never sent.
const UINT WM_ADDLOCK = WM_USER + 2;
// Asks the main window to look at the device set again soon: a mixer call
// failed as calls on a device that has gone do.
const UINT WM_CHECKDEVICES = WM_USER + 3;

// Tray menu commands.
const UINT IDM_SHOWHIDE = 0;
const UINT IDM_ABOUT = 2;
const UINT IDM_EXIT = 3;

// The main window's controls by ID; null where a control does not exist.
extern HWND controlWindows[CONTROL_COUNT];
