#include "ui/mute_key.h"

#include <commctrl.h>

#include "config/program_settings.h"
#include "core/diag.h"
#include "core/process_handles.h"
#include "mixer/lock_enforcement.h"
#include "ui/lock_page.h"
#include "ui/lock_tabs.h"

namespace {

// The mute key's name in its diagnostic lines.
const char MUTE_HOTKEY_NAME[] = "Mute hotkey";

struct {
    bool registered;
    bool inUse;
} muteKey = {};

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

UINT HotkeyModifiers(BYTE hotkeyFlags) {
    // Held down, the key must not toggle on every repeat.
    UINT modifiers = MOD_NOREPEAT;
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

void RegisterMuteHotkey() {
    UnregisterMuteHotkey();
    muteKey.inUse = false;
    WORD hotkey = programSettings.muteHotkey;
    if (hotkey != 0) {
        muteKey.registered =
            RegisterHotKey(mainWindow, MUTE_HOTKEY_ID, HotkeyModifiers(HIBYTE(hotkey)),
                           LOBYTE(hotkey)) != FALSE;
        if (!muteKey.registered) {
            DWORD error = GetLastError();
            muteKey.inUse = HotkeyTakenByAnother(error);
            char line[HOTKEY_FAILURE_LINE_SIZE];
            FormatHotkeyFailure(MUTE_HOTKEY_NAME, error, line);
            DiagText(line);
            DiagEndLine();
        }
    }
}

void UnregisterMuteHotkey() {
    // It fails only for a window that is gone, and the key went with it.
    if (muteKey.registered)
        UnregisterHotKey(mainWindow, MUTE_HOTKEY_ID);
    muteKey.registered = false;
}

bool MuteHotkeyInUse() {
    return muteKey.inUse;
}

void ToggleHeldMute() {
    bool mute = MuteKeyMutes(DeviceLockTable, deviceCount);
    int shown = SelectedDeviceIndex();
    for (int device = 0; device < deviceCount; ++device) {
        DeviceLock& lock = DeviceLockTable[device];
        if (!IsMuteLocked(lock))
            continue;
        // The held state changes whatever the device does; what it did is
        // read back, and the tray and a refusal tell it.
        lock.lockedMute = mute ? LOCKED_MUTED : 0;
        HoldNow(lock, true, mute ? 1 : 0);
        if (device == shown)
            ShowPageMuted(mute ? 1 : 0);
    }
}
