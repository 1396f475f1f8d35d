// The icon in the notification area, its menu, the About box and hiding
// instead of minimising.
#pragma once

#include <windows.h>
#include <shellapi.h>

#include "ui/message_result.h"
#include "ui/timers.h"

// The icon's ID among the main window's icons.
const UINT TRAY_ICON_ID = 1;

// While the shell is still starting (at sign-in) it refuses the icon: the
// main window's timer (TRAY_RETRY_TIMER) tries again, every TRAY_RETRY_MS
// for TRAY_RETRIES times, then gives up and shows the window, the only way
// left to reach us.
const UINT TRAY_RETRY_MS = 1000;
const int TRAY_RETRIES = 30;

// The icon's record: filled by AddTrayIcon, reused to remove or re-add it,
// cleared once removed.
extern NOTIFYICONDATAA trayIcon;
// The icon's popup menu, from the main window's creation to its destruction.
extern HMENU trayMenu;

// The About box's text, seven lines.
extern const char ABOUT_TEXT[];
extern const char ABOUT_CAPTION[];

// Adds the icon, or starts the retries if the shell refuses it.
void AddTrayIcon();
void RemoveTrayIcon();
// The shell has restarted (or started after us): the icon must be added again.
void OnTaskbarCreated();
// A tick of TRAY_RETRY_TIMER.
void OnTrayRetryTimer();

void CreateTrayMenu();
void DestroyTrayMenu();

// WM_TRAYICON, with the mouse message over the icon.
MessageResult OnTrayIcon(HWND window, UINT mouseMessage);
// WM_COMMAND without a control: a command of the tray menu.
void OnMenuCommand(UINT command);
// WM_SYSCOMMAND: minimising hides instead, and is answered 0.
MessageResult OnSysCommand(HWND window, UINT command);
