// The system tray as Wine shows it on a display whose desktop has no tray of
// its own: the icons stand in a window of Wine's, and their tips and
// balloons are tooltips of the process that holds that window.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// The window of the (first) icon in Wine's own tray; null while there is none.
HWND TrayIconWindow();

// The tray's tooltips in sight now: the icon's tip, and any balloon.
std::vector<HWND> TrayTooltips();

// The text a tooltip shows now; WM_GETTEXT is carried across processes, and
// a tooltip answers it with the tip it shows.
std::string TooltipText(HWND tooltip);
