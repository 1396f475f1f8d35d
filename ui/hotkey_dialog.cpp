#include "ui/hotkey_dialog.h"

#include <commctrl.h>

#include "config/program_settings.h"
#include "core/modal_loop.h"
#include "core/process_handles.h"
#include "res/resource_ids.h"
#include "ui/mute_key.h"

HWND muteHotkeyDialog = nullptr;

namespace {

struct {
    WORD chosen; // the control's key when OK was pressed
} hotkeyDialog = {};

WORD ControlHotkey(HWND dialog) {
    return LOWORD(SendDlgItemMessageA(dialog, IDC_MUTE_HOTKEY, HKM_GETHOTKEY, 0, 0));
}

INT_PTR OnInitDialog(HWND dialog) {
    muteHotkeyDialog = dialog;
    SendDlgItemMessageA(dialog, IDC_MUTE_HOTKEY, HKM_SETHOTKEY, programSettings.muteHotkey, 0);
    // The focus is given to the hotkey control, the first tab stop.
    return TRUE;
}

INT_PTR OnDialogCommand(HWND dialog, int id) {
    if (id == IDOK)
        hotkeyDialog.chosen = ControlHotkey(dialog);
    if (id == IDOK || id == IDCANCEL) {
        EndDialog(dialog, id);
        return TRUE;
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

void ChooseMuteHotkey(HWND owner) {
    // Asked for again while it is open (from the tray menu): to the front.
    if (muteHotkeyDialog) {
        SetForegroundWindow(muteHotkeyDialog);
        return;
    }
    EnterModalLoop();
    INT_PTR answer =
        DialogBoxParamA(moduleHandle, MUTE_HOTKEY_DIALOG_NAME, owner, HotkeyDialogProc, 0);
    LeaveModalLoop();
    muteHotkeyDialog = nullptr;
    if (answer != IDOK)
        return;
    if (hotkeyDialog.chosen != programSettings.muteHotkey) {
        programSettings.muteHotkey = hotkeyDialog.chosen;
        programSettings.muteHotkeyChanged = true;
    }
    RegisterMuteHotkey();
}
