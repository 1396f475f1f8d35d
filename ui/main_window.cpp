#include "ui/main_window.h"

#include "config/config_file.h"
#include "core/controls.h"
#include "core/handles.h"
#include "core/modal_loop.h"
#include "core/page.h"
#include "mixer/lock_enforcement.h"
#include "ui/layout.h"
#include "ui/lock_page.h"
#include "ui/lock_tabs.h"
#include "ui/tray_icon.h"
#include "ui/window_setup.h"

namespace {

const int MIN_TRACK_WIDTH = 330;
const int FIXED_HEIGHT = 233;
const int TRACKBAR_PAGE_SIZE = 4;
// The second line must fit the label, 190 pixels wide, in one line.
const char CREDITS_TEXT[] = "Kestrune V1.3\n(c) 2025-26 Kestrune authors";

// Parent of a control: the main window (0) or another control by its ID.
struct ControlEntry {
    int id;
    const char* className;
    const char* text;
    DWORD style;
    DWORD exStyle;
    int parentId;
    int x, y, width, height;
};

const DWORD CHILD = WS_CHILD | WS_VISIBLE;
const ControlEntry CONTROLS[] = {
    {IDC_TABS, WC_TABCONTROLA, "", CHILD | WS_CLIPSIBLINGS | TCS_OWNERDRAWFIXED, 0, 0, 0, 0, 0, 0},
    {IDC_CLOSETAB, "Button", "x", CHILD | BS_OWNERDRAW, 0, 0, 0, 0, 14, 14},
    {IDC_WELCOME, "Static", "", CHILD, 0, IDC_TABS, 10, 30, 170, 20},
    {IDC_VOLGROUP, "Button", "Volume", CHILD | WS_CLIPSIBLINGS | BS_GROUPBOX, WS_EX_TRANSPARENT,
     IDC_TABS, 5, 5, 390, 255},
    {IDC_VOLLABEL, "Static", "Volume:", CHILD, WS_EX_TRANSPARENT, IDC_VOLGROUP, 19, 110, 170, 20},
    {IDC_VOLVALUE, "Static", "69", CHILD, WS_EX_TRANSPARENT, IDC_VOLGROUP, 195, 110, 30, 20},
    {IDC_VOLLOCK, "Button", "Enable Volume Lock", CHILD | BS_AUTOCHECKBOX, WS_EX_TRANSPARENT,
     IDC_VOLGROUP, 19, 180, 160, 20},
    {IDC_VOLSLIDER, TRACKBAR_CLASSA, "", CHILD | TBS_TOP, 0, IDC_VOLGROUP, 10, 130, 380, 30},
    {IDC_MUTEGROUP, "Button", "Mute", CHILD | WS_CLIPSIBLINGS | BS_GROUPBOX, WS_EX_TRANSPARENT,
     IDC_TABS, 5, 5, 390, 255},
    {IDC_MUTELOCK, "Button", "Enable Mute Lock", CHILD | BS_AUTOCHECKBOX, WS_EX_TRANSPARENT,
     IDC_MUTEGROUP, 19, 180, 160, 20},
    {IDC_MUTED, "Button", "Device Muted:", CHILD | BS_LEFTTEXT | BS_AUTOCHECKBOX, WS_EX_TRANSPARENT,
     IDC_MUTEGROUP, 19, 180, 130, 20},
    {IDC_CREDITS, "Static", CREDITS_TEXT, CHILD, WS_EX_TRANSPARENT, IDC_TABS, 215, 225, 173, 30},
};

// Stays 0 if the shell never registered it; no message has the number 0.
UINT taskbarCreatedMessage = 0;

void Subclass(HWND control) {
    LONG_PTR previous =
        SetWindowLongPtrA(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ForwardToParentProc));
    SetWindowLongPtrA(control, GWLP_USERDATA, previous);
}

// The tab control starts at the window's new outer size; the first WM_SIZE
// after this fits it to the client area.
void CreateControls(HWND window, SIZE outer) {
    for (ControlEntry entry : CONTROLS) {
        if (entry.id == IDC_TABS) {
            entry.width = outer.cx;
            entry.height = outer.cy;
        }
        if (entry.id == IDC_CREDITS) {
            // Before the credit label: from here on the notifications of the
            // nested controls reach this window.
            Subclass(controlWindows[IDC_TABS]);
            Subclass(controlWindows[IDC_VOLGROUP]);
            Subclass(controlWindows[IDC_MUTEGROUP]);
        }
        HWND parent = entry.parentId ? controlWindows[entry.parentId] : window;
        controlWindows[entry.id] = CreateWindowExA(
            entry.exStyle, entry.className, entry.text, entry.style, entry.x, entry.y, entry.width,
            entry.height, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(entry.id)),
            moduleHandle, nullptr);
        if (entry.id == IDC_VOLSLIDER) {
            SendMessageA(controlWindows[IDC_VOLSLIDER], TBM_SETRANGE, TRUE, MAKELONG(0, 100));
            SendMessageA(controlWindows[IDC_VOLSLIDER], TBM_SETPAGESIZE, 0, TRACKBAR_PAGE_SIZE);
        }
    }
}

void SetFont(int id, HFONT font) {
    SendMessageA(controlWindows[id], WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
}

bool OnCreate(HWND window) {
    SIZE outer = GrowToClientSizeAndCentre(window);
    InitCommonControls();
    HDC dc = GetDC(window);
    mainFont = CreateVerdana(dc, 10);
    smallFont = CreateVerdana(dc, 8);
    tinyFont = CreateVerdana(dc, 7);

    CreateControls(window, outer);

    ShowWelcomePage();
    ShowWindow(controlWindows[IDC_CLOSETAB], SW_HIDE);
    InsertInitialTabs();

    for (int id = IDC_TABS; id <= IDC_CREDITS; ++id)
        SetFont(id, mainFont);
    SetFont(IDC_TABS, smallFont);
    SetFont(IDC_CREDITS, smallFont);
    SetFont(IDC_CLOSETAB, tinyFont);

    CreateTrayMenu();
    taskbarCreatedMessage = RegisterWindowMessageA("TaskbarCreated");
    ReleaseDC(window, dc);
    return true;
}

void OnSize(LPARAM lParam) {
    ControlPlacement placements[LAYOUT_COUNT];
    ComputeLayout(LOWORD(lParam), HIWORD(lParam), placements);
    for (const ControlPlacement& p : placements)
        SetWindowPos(controlWindows[p.id], nullptr, p.x, p.y, p.width, p.height, p.flags);
}

// The height is held; the width can shrink to a minimum.
void OnGetMinMaxInfo(MINMAXINFO* info) {
    info->ptMinTrackSize.x = MIN_TRACK_WIDTH;
    info->ptMinTrackSize.y = FIXED_HEIGHT;
    info->ptMaxTrackSize.y = FIXED_HEIGHT;
}

void OnDrawItem(WPARAM id, const DRAWITEMSTRUCT* item) {
    if (id == IDC_TABS)
        DrawTab(*item);
    else if (id == IDC_CLOSETAB)
        DrawCloseButton(*item);
}

void OnNotify(const NMHDR* header) {
    // Only the tab control notifies this window.
    if (header->code == TCN_SELCHANGING)
        OnTabSelChanging();
    else if (header->code == TCN_SELCHANGE)
        OnTabSelChange();
}

void OnCommand(WPARAM wParam, LPARAM lParam) {
    if (lParam == 0) {
        OnMenuCommand(LOWORD(wParam));
        return;
    }
    if (HIWORD(wParam) != BN_CLICKED)
        return;
    switch (LOWORD(wParam)) {
    case IDC_CLOSETAB:
        CloseLockTab();
        break;
    case IDC_VOLLOCK:
        OnVolumeLockClicked();
        break;
    case IDC_MUTELOCK:
        OnMuteLockClicked();
        break;
    case IDC_MUTED:
        OnMutedClicked();
        break;
    }
}

// The session is ending: the process will be ended without this window
// being destroyed, so save now what the orderly end would save. While the
// load is still under way (a box of it open), the file holds more than the
// table: it is left as it is.
void OnEndSession(WPARAM ending) {
    if (ending && ConfigLoaded())
        SaveConfig();
}

// Only a tick that comes while a modal loop runs polls: one queued before the
// loop ended is left to the main loop's own poll.
void OnTimer(WPARAM timer) {
    if (timer == MODAL_POLL_TIMER && InModalLoop())
        PollMuteLocks();
}

// Teardown, in order: the tray icon and menu, the dialog, the fonts, then
// the end of the main loop.
bool OnDestroy() {
    RemoveTrayIcon();
    DestroyTrayMenu();
    DestroyWindow(newLockDialogWindow);
    DeleteObject(mainFont);
    DeleteObject(smallFont);
    DeleteObject(tinyFont);
    PostQuitMessage(0);
    // The controls go with the window: the last loop pass must not send to
    // their handles, which other windows may get.
    for (HWND& control : controlWindows)
        control = nullptr;
    return true;
}

} // namespace

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // A handled message still goes to the default procedure, unless its
    // handler answers it with 0 itself.
    bool answered = false;
    switch (message) {
    case WM_CREATE:
        answered = OnCreate(window);
        break;
    case WM_SIZE:
        OnSize(lParam);
        break;
    case WM_GETMINMAXINFO:
        OnGetMinMaxInfo(reinterpret_cast<MINMAXINFO*>(lParam));
        break;
    case WM_DRAWITEM:
        OnDrawItem(wParam, reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
        break;
    case WM_NOTIFY:
        OnNotify(reinterpret_cast<const NMHDR*>(lParam));
        break;
    case WM_COMMAND:
        OnCommand(wParam, lParam);
        break;
    case WM_HSCROLL:
        answered = OnVolumeSlider(wParam, reinterpret_cast<HWND>(lParam));
        break;
    case MM_MIXM_CONTROL_CHANGE:
        answered =
            !OnMixerControlChange(reinterpret_cast<HMIXER>(wParam), static_cast<DWORD>(lParam));
        break;
    case WM_TRAYICON:
        OnTrayIcon(window, lParam);
        break;
    case WM_ADDLOCK:
        answered = !AddLockTab(lParam);
        break;
    case WM_SYSCOMMAND:
        answered = OnSysCommand(window, wParam);
        break;
    case WM_ENDSESSION:
        OnEndSession(wParam);
        break;
    case WM_ENTERMENULOOP:
    case WM_ENTERSIZEMOVE:
        EnterModalLoop();
        break;
    case WM_EXITMENULOOP:
    case WM_EXITSIZEMOVE:
        LeaveModalLoop();
        break;
    case WM_TIMER:
        OnTimer(wParam);
        break;
    case WM_DESTROY:
        answered = OnDestroy();
        break;
    default:
        // A registered message has no fixed number, so it cannot be a case.
        if (message == taskbarCreatedMessage && message != 0)
            OnTaskbarCreated();
        break;
    }
    return answered ? 0 : DefWindowProcA(window, message, wParam, lParam);
}

LRESULT CALLBACK ForwardToParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND || message == WM_HSCROLL)
        SendMessageA(GetParent(window), message, wParam, lParam);
    // The tab control takes every WM_HSCROLL for one of its own scroll
    // arrows and scrolls its strip by the position it carries: the slider's,
    // passing through on its way up, is kept from it.
    HWND sender = reinterpret_cast<HWND>(lParam);
    if (message == WM_HSCROLL && sender && GetParent(sender) != window)
        return 0;
    WNDPROC previous = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(window, GWLP_USERDATA));
    return CallWindowProcA(previous, window, message, wParam, lParam);
}
