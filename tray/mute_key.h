// The mute key: a system-wide hotkey, and the tray menu's "Mute Held
// Devices", that mute or unmute every mute lock together; and the
// registration of both the program's keys, the mute key and the talk key.
// The tray is left to the callers: they bring it up to date after a
// registration or a change of the held mute.
#pragma once

#include <windows.h>

#include "core/device_lock.h"

// The keys' IDs among the main window's hotkeys.
const int MUTE_HOTKEY_ID = 1;
const int TALK_HOTKEY_ID = 2;

// Which way the key turns the locks: true mutes them all, when any active
// mute lock holds its device unmuted; false unmutes them all.
bool MuteKeyMutes(const DeviceLock* table, int count);
// Whether there is an active mute lock and every one is held muted.
bool MuteLocksHeldMuted(const DeviceLock* table, int count);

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

// Registers programSettings.muteHotkey and talkHotkey for the main window,
// after dropping the keys registered before. No key (0) registers nothing.
// Each failed registration writes its line and leaves its key unregistered.
void RegisterMuteKeys();
// Drops the registrations, so that the keys reach the window that has the
// focus (their own window, where they are typed); RegisterMuteKeys takes
// them back.
void UnregisterMuteKeys();
// Whether the last registration of each key failed because another program
// holds it.
bool MuteHotkeyInUse();
bool TalkHotkeyInUse();

// Every active mute lock gets this held state, written at once to its device
// and read back. The page is left to the callers, as the tray is.
void HoldMuteLocks(bool mute);
// The key or the menu item: HoldMuteLocks with the state MuteKeyMutes gives.
void ToggleHeldMute();
