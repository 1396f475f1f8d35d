// The "Mute Hotkey" window: the standard hotkey control with OK and Cancel.
#pragma once

#include <windows.h>

// Shows the window with the mute key as it is set, and waits for OK or
// Cancel. OK takes the control's key (none turns the key off), saves it as
// changed when it differs and registers it. The mute poll keeps running.
void ChooseMuteHotkey(HWND owner);

// The window while it is open, else null.
extern HWND muteHotkeyDialog;
