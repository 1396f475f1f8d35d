// Whether the program's icon is in the notification area, asked from outside.
#pragma once

#include <windows.h>

#include "tray/tray_icon.h"

// The shell answers NIM_MODIFY only for an icon it holds, so this tells
// whether the icon (window, id) is in the tray. Wine's shell drops the icons
// of a destroyed window by itself, so a removal is only seen while the
// window still exists.
bool IconInTray(HWND window, UINT id = TRAY_ICON_ID);

// Takes the icon out of the tray behind its program's back, as a shell that
// restarts loses it; false when the tray held no such icon.
bool DropIconFromTray(HWND window, UINT id = TRAY_ICON_ID);
