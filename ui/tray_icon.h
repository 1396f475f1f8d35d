// The icon in the notification area, its menu, the About box and hiding
// instead of minimising.
#pragma once

#include <windows.h>

void AddTrayIcon();
void RemoveTrayIcon();
// The shell has restarted (or started after us): the icon must be added again.
void OnTaskbarCreated();

void CreateTrayMenu();
void DestroyTrayMenu();

// WM_TRAYICON: mouse activity over the icon, in lParam's low word.
void OnTrayIcon(HWND window, LPARAM lParam);
// WM_COMMAND with lParam 0: a command of the tray menu.
void OnMenuCommand(UINT command);
// WM_SYSCOMMAND. True when it was answered (minimising hides instead).
bool OnSysCommand(HWND window, WPARAM command);
