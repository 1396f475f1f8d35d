// Names and IDs that both the resource script and the code use.
#pragma once

// The "Mute Hotkey" window's template, its caption and its hotkey controls.
#define MUTE_HOTKEY_DIALOG_NAME "MUTE_HOTKEY_DIALOG"
#define MUTE_HOTKEY_CAPTION "Mute Hotkey"
#define IDC_MUTE_HOTKEY 100
#define IDC_TALK_HOTKEY 101
