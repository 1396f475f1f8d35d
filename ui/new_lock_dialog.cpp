#include "ui/new_lock_dialog.h"

#include <commctrl.h>

#include "core/device_lock.h"
#include "core/message_result.h"
#include "core/messages.h"
#include "core/process_handles.h"
#include "core/scope_guards.h"
#include "core/top_level_window.h"

namespace {

const char CAPTION[] = "Select New Device";
const char PROMPT_TEXT[] = "Select Device:";
const int CLIENT_WIDTH = 290;
const int CLIENT_HEIGHT = 100;
const int MARGIN = 10;
const int BUTTON_WIDTH = 60;
const int BUTTON_HEIGHT = 24;
const int PROMPT_HEIGHT = 20;
// The list's height includes its dropped-down part.
const int LIST_HEIGHT = 100;
const int OK_CENTRE_X = 72;
const int CANCEL_CENTRE_X = 216;
const int SMALL_ICON_SIZE = 16;
const int FONT_POINTS = 9;
const int DIALOG_CONTROL_SLOTS = IDC_DLG_CANCEL + 1; // IDs run from 1

// The one dialog of the process.
struct NewLockDialog {
    // From its creation at start-up to its destruction with the main window.
    HWND window;
    HWND owner;
    HINSTANCE instance;
    HWND controls[DIALOG_CONTROL_SLOTS];
    HFONT font;
};
NewLockDialog newLockDialog = {};

struct ChildEntry {
    int id;
    const char* className;
    const char* text;
    DWORD style;
    int x, y, width, height;
};

const int BUTTON_TOP = CLIENT_HEIGHT - BUTTON_HEIGHT - MARGIN;
const int WIDE = CLIENT_WIDTH - 2 * MARGIN;
// In creation order.
const ChildEntry CHILDREN[] = {
    {IDC_DLG_OK, "Button", "OK", 0, OK_CENTRE_X - BUTTON_WIDTH / 2, BUTTON_TOP, BUTTON_WIDTH,
     BUTTON_HEIGHT},
    {IDC_DLG_CANCEL, "Button", "Cancel", 0, CANCEL_CENTRE_X - BUTTON_WIDTH / 2, BUTTON_TOP,
     BUTTON_WIDTH, BUTTON_HEIGHT},
    {IDC_DLG_PROMPT, "Static", PROMPT_TEXT, 0, MARGIN, MARGIN / 2, WIDE, PROMPT_HEIGHT},
    {IDC_DLG_DEVICES, "ComboBox", "",
     WS_VSCROLL | CBS_DROPDOWNLIST | CBS_HASSTRINGS | CBS_NOINTEGRALHEIGHT, MARGIN, 3 * MARGIN,
     WIDE, LIST_HEIGHT},
};

// The devices connected now, in wave-input order; each item carries its
// record's index, which WM_ADDLOCK names. The device chosen last stays
// chosen while it is listed. The table is read as it is now: it may have
// grown, and moved, since the dialog was made.
void FillDeviceList() {
    const DeviceLock* locks = DeviceLockTable;
    int count = deviceCount;
    HWND list = newLockDialog.controls[IDC_DLG_DEVICES];
    LRESULT selected = SendMessageA(list, CB_GETCURSEL, 0, 0);
    LRESULT chosen = selected == CB_ERR ? CB_ERR : SendMessageA(list, CB_GETITEMDATA, selected, 0);
    SendMessageA(list, CB_RESETCONTENT, 0, 0);
    int keep = 0;
    for (int waveInId = 0;; ++waveInId) {
        int device = 0;
        while (device < count && locks[device].waveInId != waveInId)
            ++device;
        if (device == count)
            break;
        LRESULT item =
            SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(locks[device].deviceName));
        SendMessageA(list, CB_SETITEMDATA, item, device);
        if (device == chosen)
            keep = static_cast<int>(item);
    }
    SendMessageA(list, CB_SETCURSEL, keep, 0);
}

MessageResult OnCreate(HWND window) {
    // Created at 290 x 100 as its outer size: that becomes its client area.
    GrowToClientSizeAndCentre(window);
    InitCommonControls();
    for (const ChildEntry& entry : CHILDREN)
        newLockDialog.controls[entry.id] =
            CreateWindowExA(0, entry.className, entry.text, WS_CHILD | WS_VISIBLE | entry.style,
                            entry.x, entry.y, entry.width, entry.height, window,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(entry.id)),
                            newLockDialog.instance, nullptr);

    FillDeviceList();

    // The font lives until WM_DESTROY; the device context only for its size.
    WindowDC dc(window);
    newLockDialog.font = CreateVerdana(dc, FONT_POINTS);
    for (const ChildEntry& entry : CHILDREN)
        SendMessageA(newLockDialog.controls[entry.id], WM_SETFONT,
                     reinterpret_cast<WPARAM>(newLockDialog.font), TRUE);
    return ANSWER_ZERO;
}

// Both messages are posted: the main window adds the lock while the dialog
// is still up, then the dialog hides itself.
void Confirm(HWND window) {
    HWND list = newLockDialog.controls[IDC_DLG_DEVICES];
    LRESULT selected = SendMessageA(list, CB_GETCURSEL, 0, 0);
    if (selected != CB_ERR)
        PostMessageA(newLockDialog.owner, WM_ADDLOCK, 0,
                     SendMessageA(list, CB_GETITEMDATA, selected, 0));
    PostMessageA(window, WM_CLOSE, 0, 0);
}

MessageResult OnKeyDown(HWND window, UINT key) {
    if (key == VK_RETURN)
        Confirm(window);
    return PASS_ON;
}

MessageResult OnCommand(HWND window, int id, int code) {
    if (code != BN_CLICKED)
        return PASS_ON;
    if (id == IDC_DLG_OK)
        Confirm(window);
    else if (id == IDC_DLG_CANCEL)
        PostMessageA(window, WM_CLOSE, 0, 0);
    return PASS_ON;
}

// Hidden, never destroyed: the main window destroys it when it goes.
MessageResult OnClose() {
    HideNewLockDialog();
    return ANSWER_ZERO;
}

MessageResult OnDestroy() {
    DeleteObject(newLockDialog.font);
    newLockDialog.font = nullptr;
    return PASS_ON;
}

// The labels are drawn on the window's own background.
MessageResult OnCtlColorStatic(HDC dc) {
    SetBkMode(dc, TRANSPARENT);
    return AnswerWith(reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE)));
}

LRESULT CALLBACK NewLockDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    MessageResult result = PASS_ON;
    switch (message) {
    case WM_CREATE: result = OnCreate(window); break;
    case WM_CTLCOLORSTATIC: result = OnCtlColorStatic(reinterpret_cast<HDC>(wParam)); break;
    case WM_KEYDOWN: result = OnKeyDown(window, static_cast<UINT>(wParam)); break;
    case WM_COMMAND: result = OnCommand(window, LOWORD(wParam), HIWORD(wParam)); break;
    case WM_CLOSE: result = OnClose(); break;
    case WM_DESTROY: result = OnDestroy(); break;
    case WM_ENTERMENULOOP:
    case WM_ENTERSIZEMOVE: result = OnEnterModalLoop(); break;
    case WM_EXITMENULOOP:
    case WM_EXITSIZEMOVE: result = OnExitModalLoop(); break;
    }
    return Finish(result, window, message, wParam, lParam);
}

// A picker that does not lie on the main window's monitor (the main window
// was moved to another, or the picker's monitor is gone) is centred on it;
// one that does stays where the user left it.
void KeepOnOwnersMonitor() {
    HMONITOR monitor = MonitorFromWindow(newLockDialog.owner, MONITOR_DEFAULTTONEAREST);
    if (MonitorFromWindow(newLockDialog.window, MONITOR_DEFAULTTONULL) == monitor)
        return;
    MONITORINFO info = {};
    info.cbSize = sizeof info;
    if (!GetMonitorInfoA(monitor, &info))
        return;
    RECT rect;
    GetWindowRect(newLockDialog.window, &rect);
    POINT at = CentreInWorkArea(info.rcWork, SIZE{rect.right - rect.left, rect.bottom - rect.top});
    SetWindowPos(newLockDialog.window, nullptr, at.x, at.y, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

} // namespace

void CreateNewLockDialog(HWND owner, HINSTANCE instance, bool* classRegistered) {
    newLockDialog.owner = owner;
    newLockDialog.instance = instance ? instance : GetModuleHandleA(nullptr);
    HICON smallIcon =
        static_cast<HICON>(LoadImageA(newLockDialog.instance, APP_ICON_NAME, IMAGE_ICON,
                                      SMALL_ICON_SIZE, SMALL_ICON_SIZE, LR_DEFAULTSIZE));
    bool registered = RegisterWindowClass(newLockDialog.instance, NEW_LOCK_DIALOG_CLASS,
                                          NewLockDialogProc, smallIcon);
    if (classRegistered)
        *classRegistered = registered;
    if (!registered) {
        ReportClassRegistrationFailure();
        return;
    }
    newLockDialog.window =
        CreateWindowExA(0, NEW_LOCK_DIALOG_CLASS, CAPTION, WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX,
                        CW_USEDEFAULT, CW_USEDEFAULT, CLIENT_WIDTH, CLIENT_HEIGHT, owner, nullptr,
                        newLockDialog.instance, nullptr);
}

void ShowNewLockDialog() {
    // Without a picker nothing would enable the owner again.
    if (!newLockDialog.window)
        return;
    RefreshNewLockDialog();
    ShowWindow(newLockDialog.window, SW_SHOW);
    EnableWindow(newLockDialog.owner, FALSE);
    KeepOnOwnersMonitor();
}

void HideNewLockDialog() {
    EnableWindow(newLockDialog.owner, TRUE);
    // An owner hidden from the tray meanwhile must not take the keyboard
    // focus out of sight.
    if (IsWindowVisible(newLockDialog.owner))
        SetActiveWindow(newLockDialog.owner);
    ShowWindow(newLockDialog.window, SW_HIDE);
}

void DestroyNewLockDialog() {
    DestroyWindow(newLockDialog.window);
    newLockDialog.window = nullptr;
}

void RefreshNewLockDialog() {
    FillDeviceList();
}

POINT CentreInWorkArea(const RECT& workArea, SIZE window) {
    POINT at = {workArea.left + (workArea.right - workArea.left - window.cx) / 2,
                workArea.top + (workArea.bottom - workArea.top - window.cy) / 2};
    if (at.x < workArea.left)
        at.x = workArea.left;
    if (at.y < workArea.top)
        at.y = workArea.top;
    return at;
}
