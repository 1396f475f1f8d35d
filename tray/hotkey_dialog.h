// The "Mute Hotkey" window: two standard hotkey controls, the mute key's
// and the talk key's ("Hold to talk"), with OK and Cancel.
#pragma once

#include <windows.h>

// Shows the window with the keys as they are set, and waits for OK or
// Cancel. OK takes the boxes' keys (none turns a key off) and saves each as
// changed when it differs. Whether a key changed. The caller lets the keys
// go before (typed in a box a key must reach the box, not act) and
// registers the keys, chosen or kept, once it returns. The mute poll keeps
// running.
bool ChooseMuteHotkey(HWND owner);

// Asked for again while it is open (from the tray menu): the window comes to
// the front. Whether it was open.
bool BringMuteHotkeyWindowForward();
