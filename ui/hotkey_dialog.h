// The "Mute Hotkey" window: the standard hotkey control with OK and Cancel.
#pragma once

#include <windows.h>

// Shows the window with the mute key as it is set, and waits for OK or
// Cancel. OK takes the control's key (none turns the key off) and saves it
// as changed when it differs. Whether the key changed. The caller lets the
// key go before (typed in the box it must reach the box, not toggle the
// mute) and registers the key, chosen or kept, once it returns. The mute
// poll keeps running.
bool ChooseMuteHotkey(HWND owner);

// Asked for again while it is open (from the tray menu): the window comes to
// the front. Whether it was open.
bool BringMuteHotkeyWindowForward();
