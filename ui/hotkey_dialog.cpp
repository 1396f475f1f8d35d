#include "ui/hotkey_dialog.h"

#include <commctrl.h>

#include "config/program_settings.h"
#include "core/modal_loop.h"
#include "core/process_handles.h"
#include "res/resource_ids.h"

namespace {

// What OK says of a key without Ctrl and Alt, over the window, which stays
// open.
const char KEY_NEEDS_CTRL_OR_ALT_TEXT[] =
    "Choose a key with Ctrl or Alt, or both: a key without them would be taken from every "
    "program.";
// A key typed without Ctrl and Alt (alone, or with Shift alone) gets both,
// as common programs' key boxes do.
const WPARAM KEYS_WITHOUT_CTRL_OR_ALT = HKCOMB_NONE | HKCOMB_S;
const WORD FALLBACK_MODIFIERS = HOTKEYF_CONTROL | HOTKEYF_ALT;

struct {
    HWND window; // while it is open
    WORD chosen; // the control's key when OK was pressed
} hotkeyDialog = {};

WORD ControlHotkey(HWND dialog) {
    return LOWORD(SendDlgItemMessageA(dialog, IDC_MUTE_HOTKEY, HKM_GETHOTKEY, 0, 0));
}

// The rules HotkeyIsAllowed checks, in the box as the user types.
void SetKeyRules(HWND control) {
    SendMessageA(control, HKM_SETRULES, KEYS_WITHOUT_CTRL_OR_ALT,
                 MAKELPARAM(FALLBACK_MODIFIERS, 0));
}

INT_PTR OnInitDialog(HWND dialog) {
    hotkeyDialog.window = dialog;
    HWND control = GetDlgItem(dialog, IDC_MUTE_HOTKEY);
    SetKeyRules(control);
    SendMessageA(control, HKM_SETHOTKEY, programSettings.muteHotkey, 0);
    // The focus is given to the hotkey control, the first tab stop.
    return TRUE;
}

// A key put into the box otherwise than by typing may still lack Ctrl and
// Alt: it is not taken, and the window stays open for another.
INT_PTR OnOk(HWND dialog) {
    WORD key = ControlHotkey(dialog);
    if (!HotkeyIsAllowed(key)) {
        PollingMessageBox(dialog, KEY_NEEDS_CTRL_OR_ALT_TEXT, MUTE_HOTKEY_CAPTION,
                          MB_OK | MB_ICONWARNING);
        SetFocus(GetDlgItem(dialog, IDC_MUTE_HOTKEY));
        return TRUE;
    }
    hotkeyDialog.chosen = key;
    EndDialog(dialog, IDOK);
    return TRUE;
}

INT_PTR OnDialogCommand(HWND dialog, int id) {
    switch (id) {
    case IDOK: return OnOk(dialog);
    case IDCANCEL: EndDialog(dialog, IDCANCEL); return TRUE;
    }
    return FALSE;
}

INT_PTR CALLBACK HotkeyDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG: return OnInitDialog(dialog);
    case WM_COMMAND: return OnDialogCommand(dialog, LOWORD(wParam));
    }
    return FALSE;
}

} // namespace

bool ChooseMuteHotkey(HWND owner) {
    EnterModalLoop();
    INT_PTR answer =
        DialogBoxParamA(moduleHandle, MUTE_HOTKEY_DIALOG_NAME, owner, HotkeyDialogProc, 0);
    LeaveModalLoop();
    hotkeyDialog.window = nullptr;
    if (answer != IDOK || hotkeyDialog.chosen == programSettings.muteHotkey)
        return false;
    programSettings.muteHotkey = hotkeyDialog.chosen;
    programSettings.muteHotkeyChanged = true;
    return true;
}

bool BringMuteHotkeyWindowForward() {
    if (!hotkeyDialog.window)
        return false;
    SetForegroundWindow(hotkeyDialog.window);
    return true;
}
