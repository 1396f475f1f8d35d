// The icon in the notification area, its menu, the About box and hiding
// instead of minimising.
#pragma once

#include <windows.h>
#include <shellapi.h>

#include "core/device_lock.h"
#include "core/message_result.h"
#include "core/messages.h"
#include "core/timers.h"

// The icon's ID among the main window's icons.
const UINT TRAY_ICON_ID = 1;

// Tray menu commands.
const UINT IDM_SHOWHIDE = 0;
const UINT IDM_ABOUT = 2;
const UINT IDM_EXIT = 3;
const UINT IDM_MUTEHELD = 4;
const UINT IDM_MUTEHOTKEY = 5;
const UINT IDM_NOTIFY = 6;
const UINT IDM_INDICATOR = 7;

// While the shell is still starting (at sign-in) it refuses the icon: the
// main window's timer (TRAY_RETRY_TIMER) tries again, every TRAY_RETRY_MS
// for TRAY_RETRIES times, then gives up and shows the window, the only way
// left to reach us.
const UINT TRAY_RETRY_MS = 1000;
const int TRAY_RETRIES = 30;

// Adds the icon, or starts the retries if the shell refuses it, with the
// tip, the icon and the menu as RefreshTrayState fills them.
void AddTrayIcon();
void RemoveTrayIcon();
// The shell has restarted (or started after us): the icon must be added again.
void OnTaskbarCreated();
// A tick of TRAY_RETRY_TIMER.
void OnTrayRetryTimer();

// The locks in the order the tip lists them, the window's tab order: fills
// in at most `capacity` record indexes and returns how many. The window side
// gives it at its creation, as it gives the lock enforcement its view; until
// then the tip lists no lock.
typedef int (*TrayLockOrder)(int* devices, int capacity);
void SetTrayLockOrder(TrayLockOrder order);

// Brings the tip, the icon (the tray's and the window's), the menu's check
// marks and texts and the mute indicator up to date: the tip's lines with
// the locks' held values and their devices' answers, the muted icon and the
// tick with what the mute-locked devices read. The shell is told only of
// what changed.
void RefreshTrayState();

// A balloon from the icon, with the product's name as its title.
void ShowTrayBalloon(const char* text);

// The tip's room, terminator included.
const int TRAY_TIP_SIZE = sizeof(NOTIFYICONDATAA::szTip);
// Room for the tip's lines before the cut: what overflows is cut anyway.
const int TIP_TEXT_SIZE = 512;
// The tip's text: "Kestrune", then one line per lock in the given (tab)
// order; with no lock, "Kestrune" alone, as it always was. A text longer than the tip holds is cut,
// on a whole character of the code page, and ends with "...".
void FormatTrayTip(const DeviceLock* const* locks, int count, UINT codePage,
                   char tip[TRAY_TIP_SIZE]);

void CreateTrayMenu();
void DestroyTrayMenu();

// WM_TRAYICON, with the mouse message over the icon.
MessageResult OnTrayIcon(HWND window, UINT mouseMessage);
// WM_COMMAND without a control: a command of the tray menu, but for the
// mute key's two ("Mute Held Devices", "Mute Hotkey..."), which the main
// window carries out.
void OnMenuCommand(UINT command);
// WM_SYSCOMMAND: minimising hides instead, and is answered 0.
MessageResult OnSysCommand(HWND window, UINT command);
