/*
 * Registers two system-wide hotkeys for the main window and switches the active mute locks between
 * muted and unmuted as one group. The outcome of each registration stays in muteKeys, where the
 * in-use queries find it even after the keys are dropped. A toggle first scans the lock table for
 * its direction, then gives every active mute lock that same state.
 */
#include "tray/mute_key.h"

#include <commctrl.h>

#include "config/program_settings.h"
#include "core/diag.h"
#include "core/process_handles.h"
#include "mixer/lock_enforcement.h"

namespace {

// The keys' names in their diagnostic lines.
const char MUTE_HOTKEY_NAME[] = "Mute hotkey";
const char TALK_HOTKEY_NAME[] = "Talk hotkey";

struct KeyRegistration {
    bool registered;
    bool inUse;
};

struct {
    KeyRegistration mute;
    KeyRegistration talk;
} muteKeys = {};

void RegisterKey(KeyRegistration& registration, int id, WORD key, const char* keyName) {
    // Cleared before the test for no key, so that taking a key out of the settings also clears its
    // in-use mark.
    registration.inUse = false;
    if (key == 0)
        return;
    // The setting's high byte holds the HOTKEYF_ bits, its low byte the virtual key: 0x0341
    // registers Ctrl+Shift+A.
    registration.registered =
        RegisterHotKey(mainWindow, id, HotkeyModifiers(HIBYTE(key)), LOBYTE(key)) != FALSE;
    if (registration.registered)
        return;
    DWORD error = GetLastError();
    registration.inUse = HotkeyTakenByAnother(error);
    char line[HOTKEY_FAILURE_LINE_SIZE];
    FormatHotkeyFailure(keyName, error, line);
    DiagText(line);
    DiagEndLine();
}

void UnregisterKey(KeyRegistration& registration, int id) {
    // It fails only for a window that is gone, and the key went with it.
    if (registration.registered)
        UnregisterHotKey(mainWindow, id);
    registration.registered = false;
}

bool IsMuteLocked(const DeviceLock& lock) {
    return (lock.flags & (LOCK_ACTIVE | LOCK_MUTE)) == (LOCK_ACTIVE | LOCK_MUTE);
}

} // namespace

bool MuteKeyMutes(const DeviceLock* table, int count) {
    for (int i = 0; i < count; ++i)
        if (IsMuteLocked(table[i]) && table[i].lockedMute == 0)
            return true;
    return false;
}

bool MuteLocksHeldMuted(const DeviceLock* table, int count) {
    // The first active mute lock settles that there is one; MuteKeyMutes then looks at the whole
    // table. Without this search, a table with no mute locks would count as held muted.
    for (int i = 0; i < count; ++i)
        if (IsMuteLocked(table[i]))
            return !MuteKeyMutes(table, count);
    return false;
}

UINT HotkeyModifiers(BYTE hotkeyFlags) {
    // Held down, the key must not toggle on every repeat.
    UINT modifiers = MOD_NOREPEAT;
    // The bits cannot be passed straight through: shift is 1 among the HOTKEYF_ values but 4 among
    // the MOD_ ones.
    if (hotkeyFlags & HOTKEYF_SHIFT)
        modifiers |= MOD_SHIFT;
    if (hotkeyFlags & HOTKEYF_CONTROL)
        modifiers |= MOD_CONTROL;
    if (hotkeyFlags & HOTKEYF_ALT)
        modifiers |= MOD_ALT;
    return modifiers;
}

bool HotkeyTakenByAnother(DWORD error) {
    return error == ERROR_HOTKEY_ALREADY_REGISTERED;
}

void FormatHotkeyFailure(const char* keyName, DWORD error, char line[HOTKEY_FAILURE_LINE_SIZE]) {
    if (HotkeyTakenByAnother(error))
        wsprintfA(line, "%s in use by another program", keyName);
    else
        wsprintfA(line, "%s not registered: error %lu", keyName, error);
}

void RegisterMuteKeys() {
    // RegisterKey returns early for key 0, so only this call drops a key that has since been
    // removed.
    UnregisterMuteKeys();
    RegisterKey(muteKeys.mute, MUTE_HOTKEY_ID, programSettings.muteHotkey, MUTE_HOTKEY_NAME);
    RegisterKey(muteKeys.talk, TALK_HOTKEY_ID, programSettings.talkHotkey, TALK_HOTKEY_NAME);
}

void UnregisterMuteKeys() {
    UnregisterKey(muteKeys.mute, MUTE_HOTKEY_ID);
    UnregisterKey(muteKeys.talk, TALK_HOTKEY_ID);
}

bool MuteHotkeyInUse() {
    return muteKeys.mute.inUse;
}

bool TalkHotkeyInUse() {
    return muteKeys.talk.inUse;
}

void HoldMuteLocks(bool mute) {
    for (int device = 0; device < deviceCount; ++device) {
        DeviceLock& lock = DeviceLockTable[device];
        if (!IsMuteLocked(lock))
            continue;
        // The held state changes whatever the device does; what it did is
        // read back, and the tray and a refusal tell it.
        lock.lockedMute = mute ? LOCKED_MUTED : 0;
        HoldNow(lock, true, mute ? 1 : 0);
    }
}

void ToggleHeldMute() {
    // With one lock held muted and another unmuted, the first toggle mutes both and the next
    // unmutes both.
    HoldMuteLocks(MuteKeyMutes(DeviceLockTable, deviceCount));
}
