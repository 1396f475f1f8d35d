// What the whole process shares: the program's names, its module and its
// main window, set during start-up.
#pragma once

#include <windows.h>

// The main window's class name (the single-instance key), its title and the
// tray icon's tip.
extern const char PRODUCT_NAME[];
// Name of the icon group in the resources, shared by the windows and the tray.
extern const char APP_ICON_NAME[];
// The same picture struck through: what the tray and the mute indicator show
// while the devices are muted.
extern const char MUTED_ICON_NAME[];

extern HINSTANCE moduleHandle;
extern HWND mainWindow;
