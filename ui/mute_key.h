// The mute key: a system-wide hotkey, and the tray menu's "Mute Held
// Devices", that mute or unmute every mute lock together. The tray is left
// to the callers: they bring it up to date after a registration or a toggle.
#pragma once

#include <windows.h>

#include "core/device_lock.h"

// The hotkey's ID among the main window's hotkeys.
const int MUTE_HOTKEY_ID = 1;

// Which way the key turns the locks: true mutes them all, when any active
// mute lock holds its device unmuted; false unmutes them all.
bool MuteKeyMutes(const DeviceLock* table, int count);

// RegisterHotKey's modifiers for a hotkey control's HOTKEYF_ bits.
UINT HotkeyModifiers(BYTE hotkeyFlags);

// Whether a registration that failed with this error (GetLastError) failed
// because another program holds the key; any other failure is one of ours.
bool HotkeyTakenByAnother(DWORD error);
// Room for a registration's failure line.
const int HOTKEY_FAILURE_LINE_SIZE = 96;
// The line that tells of a failed registration of the key named `keyName`:
// "<keyName> in use by another program" for a key another program holds,
// else "<keyName> not registered: error N" with the error in decimal.
void FormatHotkeyFailure(const char* keyName, DWORD error, char line[HOTKEY_FAILURE_LINE_SIZE]);

// Registers programSettings.muteHotkey for the main window, after dropping
// the key registered before. No key (0) registers nothing. Each failed
// registration writes its line and leaves the mute key unregistered.
void RegisterMuteHotkey();
// Drops the registration, so that the key reaches the window that has the
// focus (its own window, where it is typed); RegisterMuteHotkey takes it back.
void UnregisterMuteHotkey();
// Whether the last registration failed because another program holds the key.
bool MuteHotkeyInUse();

// The key or the menu item: every active mute lock gets the held state that
// MuteKeyMutes gives, written at once to its device and read back; the page
// follows the held state.
void ToggleHeldMute();
