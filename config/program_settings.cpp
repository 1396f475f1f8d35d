/*
 * Loads and saves the program's own settings in the "default" section of an ini file, through one
 * global record. ReadProgramSettings fills the record and clears its changed flags;
 * WriteProgramSettings then writes only the values whose flag has been set since. A hotkey read
 * from the file passes two checks in ReadHotkey: ParseHotkey for the number, then HotkeyIsAllowed
 * for the modifiers.
 */
#include "config/program_settings.h"

#include <commctrl.h>

#include "core/diag.h"

// The values are given by position, so their order must follow the fields of the struct.
ProgramSettings programSettings = {
    DEFAULT_MUTE_HOTKEY, false, false, false, false, false, 0, false};

namespace {

const wchar_t DEFAULT_SECTION[] = L"default";
const wchar_t MUTE_HOTKEY_KEY_NAME[] = L"muteHotkey";
const wchar_t NOTIFY_KEY_NAME[] = L"notify";
const wchar_t INDICATOR_KEY_NAME[] = L"indicator";
const wchar_t TALK_HOTKEY_KEY_NAME[] = L"talkHotkey";
const int VALUE_SIZE = 16;
const DWORD MAX_HOTKEY = 0xFFFF;
const int DECIMAL_BASE = 10;
// A yes/no value is yes when its first four letters are "true", as the lock
// sections read theirs.
const int BOOL_BUFFER_SIZE = 5;
// "muteHotkey=65535 in config.ini has neither ...": the longest key name and
// value with the text.
const int IGNORED_KEY_LINE_SIZE = 128;

void WriteHotkey(const wchar_t* path, const wchar_t* keyName, WORD key) {
    wchar_t text[VALUE_SIZE];
    wsprintfW(text, L"%u", key);
    WritePrivateProfileStringW(DEFAULT_SECTION, keyName, text, path);
}

} // namespace

bool HotkeyIsAllowed(WORD hotkey) {
    // Shift+M is 0x014D: its high byte 1 shares no bit with Ctrl (2) or Alt (4), so it is refused.
    // Ctrl+M, 0x024D, passes.
    return hotkey == 0 || (HIBYTE(hotkey) & HOTKEY_NEEDS_ONE_OF) != 0;
}

bool ParseHotkey(const wchar_t* text, WORD* key) {
    DWORD value = 0;
    // A missing key is read as empty text. It must fail here so that the caller's default applies,
    // while "0" succeeds and means no key.
    if (!*text)
        return false;
    for (const wchar_t* digit = text; *digit; ++digit) {
        if (*digit < L'0' || *digit > L'9')
            return false;
        value = value * DECIMAL_BASE + static_cast<DWORD>(*digit - L'0');
        // Checked after every digit, so value is at most 65535 before the next one and at most
        // 655359 after it: no length of text can overflow the DWORD. On failure *key stays
        // untouched.
        if (value > MAX_HOTKEY)
            return false;
    }
    *key = static_cast<WORD>(value);
    return true;
}

WORD ParseMuteHotkey(const wchar_t* text) {
    WORD key = 0;
    // Only the number is checked here, not the modifiers: "77" gives a plain M, which ReadHotkey
    // would refuse.
    return ParseHotkey(text, &key) ? key : DEFAULT_MUTE_HOTKEY;
}

WORD ReadHotkey(const wchar_t* path, const wchar_t* keyName, WORD defaultKey) {
    wchar_t value[VALUE_SIZE];
    GetPrivateProfileStringW(DEFAULT_SECTION, keyName, L"", value, VALUE_SIZE, path);
    WORD key = 0;
    if (!ParseHotkey(value, &key))
        return defaultKey;
    if (HotkeyIsAllowed(key))
        return key;
    char line[IGNORED_KEY_LINE_SIZE];
    wsprintfA(line, "%ls=%u in config.ini has neither Ctrl nor Alt: %s", keyName, key,
              defaultKey ? "the default key is used" : "no key is used");
    DiagText(line);
    DiagEndLine();
    return defaultKey;
}

void ReadProgramSettings(const wchar_t* path) {
    wchar_t value[VALUE_SIZE];
    programSettings.muteHotkey = ReadHotkey(path, MUTE_HOTKEY_KEY_NAME, DEFAULT_MUTE_HOTKEY);
    programSettings.talkHotkey = ReadHotkey(path, TALK_HOTKEY_KEY_NAME, 0);
    GetPrivateProfileStringW(DEFAULT_SECTION, NOTIFY_KEY_NAME, L"", value, BOOL_BUFFER_SIZE, path);
    // The compare ignores case, and a missing key leaves empty text, which reads as off.
    programSettings.notify = lstrcmpiW(value, L"true") == 0;
    GetPrivateProfileStringW(DEFAULT_SECTION, INDICATOR_KEY_NAME, L"", value, BOOL_BUFFER_SIZE,
                             path);
    programSettings.indicator = lstrcmpiW(value, L"true") == 0;
    // Nothing is due for writing after a read, so a refused hotkey stays in the file as it was,
    // although the default is in use.
    programSettings.muteHotkeyChanged = false;
    programSettings.notifyChanged = false;
    programSettings.indicatorChanged = false;
    programSettings.talkHotkeyChanged = false;
}

void WriteProgramSettings(const wchar_t* path) {
    // The flags are not cleared here: a second call writes the same values again.
    if (programSettings.muteHotkeyChanged)
        WriteHotkey(path, MUTE_HOTKEY_KEY_NAME, programSettings.muteHotkey);
    if (programSettings.talkHotkeyChanged)
        WriteHotkey(path, TALK_HOTKEY_KEY_NAME, programSettings.talkHotkey);
    // Off is the key's absence.
    if (programSettings.notifyChanged)
        WritePrivateProfileStringW(DEFAULT_SECTION, NOTIFY_KEY_NAME,
                                   programSettings.notify ? L"true" : nullptr, path);
    if (programSettings.indicatorChanged)
        WritePrivateProfileStringW(DEFAULT_SECTION, INDICATOR_KEY_NAME,
                                   programSettings.indicator ? L"true" : nullptr, path);
}
