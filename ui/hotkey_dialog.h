// The "Mute Hotkey" window: the standard hotkey control with OK and Cancel.
#pragma once

#include <windows.h>

// Shows the window with the mute key as it is set, and waits for OK or
// Cancel; asked for again while it is open, it comes to the front. While
// it is open the key is not registered, so that typed in the box it reaches
// the box. OK takes the control's key (none turns the key off) and saves it
// as changed when it differs; either way the key, chosen or kept, is
// registered again as the window closes. The mute poll keeps running.
void ChooseMuteHotkey(HWND owner);
