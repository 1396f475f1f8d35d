// The mute key: a system-wide hotkey, and the tray menu's "Mute Held
// Devices", that mute or unmute every mute lock together.
#pragma once

#include <windows.h>

#include "core/device_lock.h"
#include "ui/message_result.h"

// The hotkey's ID among the main window's hotkeys.
const int MUTE_HOTKEY_ID = 1;

// The diagnostic line for a key that another program holds.
extern const char MUTE_HOTKEY_IN_USE_LINE[];

// Which way the key turns the locks: true mutes them all, when any active
// mute lock holds its device unmuted; false unmutes them all.
bool MuteKeyMutes(const DeviceLock* table, int count);

// RegisterHotKey's modifiers for a hotkey control's HOTKEYF_ bits.
UINT HotkeyModifiers(BYTE hotkeyFlags);

// Registers programSettings.muteHotkey for the main window, after dropping
// the key registered before. No key (0) registers nothing. A key another
// program holds writes its line once and leaves the mute key unregistered.
void RegisterMuteHotkey();
// Whether the last registration failed because the key was taken.
bool MuteHotkeyInUse();

// The key or the menu item: every active mute lock gets the held state that
// MuteKeyMutes gives, written at once to its device and read back; the page
// follows the held state, the tray what the devices read.
void ToggleHeldMute();

// WM_HOTKEY with its ID.
MessageResult OnHotKey(WPARAM id);
