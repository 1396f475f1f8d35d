// The program's own settings in section "default" of config.ini, beside the
// lock count: the mute key, the balloon, the mute indicator and the talk
// key. Each is
// written only once the user has changed it, so that a file of a user who
// never did stays as it was made.
#pragma once

#include <windows.h>
#include <commctrl.h>

// The mute key as the standard hotkey control gives it: the virtual-key code
// in the low byte, HOTKEYF_ bits in the high byte; 0 is no key.
// Ctrl+Alt+Shift+M: "M" for mute, and the three modifiers together, which
// conferencing programs, browsers and office programs leave alone.
const WORD DEFAULT_MUTE_HOTKEY = (HOTKEYF_CONTROL | HOTKEYF_ALT | HOTKEYF_SHIFT) << 8 | 'M';

// A key of the program's needs at least one of these: a key without Ctrl
// and Alt (a letter, or Shift and a letter) would be taken from every
// program while Kestrune holds it.
const BYTE HOTKEY_NEEDS_ONE_OF = HOTKEYF_CONTROL | HOTKEYF_ALT;

// Whether a key may be one of the program's keys: none (0), or a key with
// Ctrl or Alt or both.
bool HotkeyIsAllowed(WORD hotkey);

struct ProgramSettings {
    WORD muteHotkey;
    bool muteHotkeyChanged; // set by the user in this run: written at the save
    bool notify;            // a balloon when a lock undoes a change
    bool notifyChanged;
    bool indicator; // the mute indicator on screen
    bool indicatorChanged;
    WORD talkHotkey; // held down, the held-muted devices are held unmuted; 0 is none
    bool talkHotkeyChanged;
};
extern ProgramSettings programSettings;

// Reads the settings; a missing or unreadable key gives its default.
void ReadProgramSettings(const wchar_t* path);
// Writes what the user changed: muteHotkey and talkHotkey as numbers,
// notify and indicator as "true" while on and not at all while off.
void WriteProgramSettings(const wchar_t* path);

// A key's value as written: a decimal number from 0 to 65535; false for
// anything else.
bool ParseHotkey(const wchar_t* text, WORD* key);
// A muteHotkey value: anything but such a number gives the default.
WORD ParseMuteHotkey(const wchar_t* text);

// A key as the file holds it under keyName, with the value's rules above; a
// key that HotkeyIsAllowed refuses counts as not set and gives the default
// too (for a key without one, none), with one line that says so.
WORD ReadHotkey(const wchar_t* path, const wchar_t* keyName, WORD defaultKey);
