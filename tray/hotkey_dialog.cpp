#include "tray/hotkey_dialog.h"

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
// What OK says of the same key in both boxes.
const char KEYS_MUST_DIFFER_TEXT[] =
    "Choose two different keys: one key cannot both mute and be held to talk.";
// A key typed without Ctrl and Alt (alone, or with Shift alone) gets both,
// as common programs' key boxes do.
const WPARAM KEYS_WITHOUT_CTRL_OR_ALT = HKCOMB_NONE | HKCOMB_S;
const WORD FALLBACK_MODIFIERS = HOTKEYF_CONTROL | HOTKEYF_ALT;

// The window's two boxes.
const int KEY_BOXES[] = {IDC_MUTE_HOTKEY, IDC_TALK_HOTKEY};

struct {
    HWND window;     // while it is open
    WORD chosenMute; // the boxes' keys when OK was pressed
    WORD chosenTalk;
} hotkeyDialog = {};

WORD ControlHotkey(HWND dialog, int box) {
    return LOWORD(SendDlgItemMessageA(dialog, box, HKM_GETHOTKEY, 0, 0));
}

// The rules HotkeyIsAllowed checks, in the box as the user types.
void SetKeyRules(HWND control) {
    SendMessageA(control, HKM_SETRULES, KEYS_WITHOUT_CTRL_OR_ALT,
                 MAKELPARAM(FALLBACK_MODIFIERS, 0));
}

INT_PTR OnInitDialog(HWND dialog) {
    hotkeyDialog.window = dialog;
    for (int box : KEY_BOXES)
        SetKeyRules(GetDlgItem(dialog, box));
    SendDlgItemMessageA(dialog, IDC_MUTE_HOTKEY, HKM_SETHOTKEY, programSettings.muteHotkey, 0);
    SendDlgItemMessageA(dialog, IDC_TALK_HOTKEY, HKM_SETHOTKEY, programSettings.talkHotkey, 0);
    // The focus is given to the mute key's box, the first tab stop.
    return TRUE;
}

// A box over the window, which stays open with the focus in `box`.
INT_PTR RefuseKeys(HWND dialog, const char* text, int box) {
    PollingMessageBox(dialog, text, MUTE_HOTKEY_CAPTION, MB_OK | MB_ICONWARNING);
    SetFocus(GetDlgItem(dialog, box));
    return TRUE;
}

// A key put into a box otherwise than by typing may still lack Ctrl and
// Alt, and both boxes may hold the same key: they are not taken, and the
// window stays open for others.
INT_PTR OnOk(HWND dialog) {
    for (int box : KEY_BOXES)
        if (!HotkeyIsAllowed(ControlHotkey(dialog, box)))
            return RefuseKeys(dialog, KEY_NEEDS_CTRL_OR_ALT_TEXT, box);
    WORD mute = ControlHotkey(dialog, IDC_MUTE_HOTKEY);
    WORD talk = ControlHotkey(dialog, IDC_TALK_HOTKEY);
    if (mute != 0 && mute == talk)
        return RefuseKeys(dialog, KEYS_MUST_DIFFER_TEXT, IDC_TALK_HOTKEY);
    hotkeyDialog.chosenMute = mute;
    hotkeyDialog.chosenTalk = talk;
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
    if (answer != IDOK)
        return false;
    bool changed = false;
    if (hotkeyDialog.chosenMute != programSettings.muteHotkey) {
        programSettings.muteHotkey = hotkeyDialog.chosenMute;
        programSettings.muteHotkeyChanged = changed = true;
    }
    if (hotkeyDialog.chosenTalk != programSettings.talkHotkey) {
        programSettings.talkHotkey = hotkeyDialog.chosenTalk;
        programSettings.talkHotkeyChanged = changed = true;
    }
    return changed;
}

bool BringMuteHotkeyWindowForward() {
    if (!hotkeyDialog.window)
        return false;
    SetForegroundWindow(hotkeyDialog.window);
    return true;
}
