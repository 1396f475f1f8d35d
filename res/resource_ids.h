// Names and IDs that both the resource script and the code use.
#pragma once

// The "Mute Hotkey" window's template and its hotkey control.
#define MUTE_HOTKEY_DIALOG_NAME "MUTE_HOTKEY_DIALOG"
#define IDC_MUTE_HOTKEY 100
