#include "ui/main_window.h"

#include "config/config_file.h"
#include "core/message_result.h"
#include "core/modal_loop.h"
#include "core/process_handles.h"
#include "core/scope_guards.h"
#include "core/timers.h"
#include "core/top_level_window.h"
#include "mixer/lock_enforcement.h"
#include "tray/hotkey_dialog.h"
#include "tray/lock_notice.h"
#include "tray/mute_indicator.h"
#include "tray/mute_key.h"
#include "tray/script_commands.h"
#include "tray/talk_key.h"
#include "tray/tray_icon.h"
#include "ui/control_table.h"
#include "ui/controls.h"
#include "ui/device_watch.h"
#include "ui/lock_page.h"
#include "ui/lock_tabs.h"
#include "ui/new_lock_dialog.h"

HWND controlWindows[CONTROL_SLOTS] = {};

namespace {

// Asked for at creation; WM_CREATE makes the client area this size.
const int MAIN_WINDOW_WIDTH = 400;
const int MAIN_WINDOW_HEIGHT = 265;
const int MIN_TRACK_WIDTH = 330;
const int FIXED_HEIGHT = 233;
const int TRACKBAR_PAGE_SIZE = 4;

struct {
    // The fonts: created in WM_CREATE, deleted in WM_DESTROY.
    HFONT mainFont;  // 10 pt: the welcome text and the lock page
    HFONT smallFont; // 8 pt: the tabs and the credit label
    HFONT tinyFont;  // 7 pt: the close button
    // The shell's "TaskbarCreated" message; 0 until the window registers it,
    // or if that fails. 0 is WM_NULL, which the program itself posts, so 0
    // never counts as this message.
    UINT taskbarCreated;
} mainWindowState = {};

// The controls that carry the notifications of the controls inside them.
const int FORWARDING_CONTROLS[] = {IDC_TABS, IDC_VOLGROUP, IDC_MUTEGROUP};

// The tab control takes every WM_HSCROLL for one of its own scroll arrows and
// scrolls its strip by the position it carries: one from a control nested
// deeper (the slider, passing through on its way up) is kept from it.
bool IsKeptFromControl(HWND control, UINT message, LPARAM lParam) {
    HWND sender = reinterpret_cast<HWND>(lParam);
    return message == WM_HSCROLL && sender && GetParent(sender) != control;
}

void SubclassToForward(HWND control) {
    LONG_PTR previous =
        SetWindowLongPtrA(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ForwardToParentProc));
    SetWindowLongPtrA(control, GWLP_USERDATA, previous);
}

// The tab control starts at the window's new outer size; the first WM_SIZE
// after this fits it to the client area.
void CreateControls(HWND window, SIZE outer, int firstId, int lastId) {
    for (int id = firstId; id <= lastId; ++id) {
        const ControlEntry& entry = ControlEntryOf(id);
        int width = id == IDC_TABS ? outer.cx : entry.width;
        int height = id == IDC_TABS ? outer.cy : entry.height;
        HWND parent = entry.parentId ? controlWindows[entry.parentId] : window;
        controlWindows[id] = CreateWindowExA(entry.exStyle, entry.className, entry.text,
                                             entry.style, entry.x, entry.y, width, height, parent,
                                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                             moduleHandle, nullptr);
        if (id == IDC_VOLSLIDER) {
            SendMessageA(controlWindows[id], TBM_SETRANGE, TRUE, MAKELONG(0, 100));
            SendMessageA(controlWindows[id], TBM_SETPAGESIZE, 0, TRACKBAR_PAGE_SIZE);
        }
    }
}

void SetFont(int id, HFONT font) {
    SendMessageA(controlWindows[id], WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
}

// What the lock enforcement shows on the page of the selected lock.
const LockPageView PAGE_VIEW = {SelectedDeviceIndex, ShowPageVolume, ShowPageMuted};

// A change a lock undid: counted and told, then the page's line, if the
// lock's page is shown.
void OnLockUndone(const UndoneChange& change) {
    TellUndone(change);
    if (change.device == SelectedDeviceIndex())
        ShowPageUndone(DeviceLockTable[change.device]);
}

// What the window shows of a lock may have changed.
void OnLockChanged(int device) {
    RefreshTrayState();
    if (device == SelectedDeviceIndex())
        ShowPageNote(DeviceLockTable[device]);
}

MessageResult OnCreate(HWND window) {
    SIZE outer = GrowToClientSizeAndCentre(window);
    InitCommonControls();
    WindowDC dc(window);
    mainWindowState.mainFont = CreateVerdana(dc, 10);
    mainWindowState.smallFont = CreateVerdana(dc, 8);
    mainWindowState.tinyFont = CreateVerdana(dc, 7);

    // The lock page's controls, then the containers pass on what the
    // controls inside them notify, then the labels below the page.
    CreateControls(window, outer, IDC_TABS, IDC_MUTED);
    for (int container : FORWARDING_CONTROLS)
        SubclassToForward(controlWindows[container]);
    CreateControls(window, outer, IDC_CREDITS, IDC_UNDONE);

    ShowWelcomePage();
    ShowWindow(controlWindows[IDC_CLOSETAB], SW_HIDE);
    InsertInitialTabs();

    for (int id = IDC_TABS; id <= IDC_CREDITS; ++id)
        SetFont(id, mainWindowState.mainFont);
    SetFont(IDC_TABS, mainWindowState.smallFont);
    SetFont(IDC_CREDITS, mainWindowState.smallFont);
    SetFont(IDC_NOTCONNECTED, mainWindowState.smallFont);
    SetFont(IDC_UNDONE, mainWindowState.smallFont);
    SetFont(IDC_CLOSETAB, mainWindowState.tinyFont);

    CreateTrayMenu();
    SetTrayLockOrder(LockTabDevices);
    SetLockPageView(&PAGE_VIEW);
    SetLockActionWatch(&LOCK_ACTION_WATCH);
    StartDeviceWatch(window);
    mainWindowState.taskbarCreated = RegisterWindowMessageA("TaskbarCreated");
    return ANSWER_ZERO;
}

MessageResult OnSize(int width, int height) {
    ControlPlacement placements[LAYOUT_COUNT];
    ComputeLayout(width, height, placements);
    for (const ControlPlacement& p : placements)
        SetWindowPos(controlWindows[p.id], nullptr, p.x, p.y, p.width, p.height, p.flags);
    return PASS_ON;
}

// The height is held; the width can shrink to a minimum.
MessageResult OnGetMinMaxInfo(MINMAXINFO* info) {
    info->ptMinTrackSize.x = MIN_TRACK_WIDTH;
    info->ptMinTrackSize.y = FIXED_HEIGHT;
    info->ptMaxTrackSize.y = FIXED_HEIGHT;
    return PASS_ON;
}

MessageResult OnDrawItem(UINT id, const DRAWITEMSTRUCT* item) {
    if (id == IDC_TABS)
        DrawTab(*item);
    else if (id == IDC_CLOSETAB)
        DrawCloseButton(*item);
    return PASS_ON;
}

MessageResult OnNotify(const NMHDR* header) {
    // Only the tab control notifies this window.
    if (header->code == TCN_SELCHANGING)
        OnTabSelChanging();
    else if (header->code == TCN_SELCHANGE)
        OnTabSelChange();
    return PASS_ON;
}

// "Mute Hotkey...": the key is let go while its window is open, and the one
// chosen, or the old one, registered again as it closes. Not for a main
// window closed while the window was open: the program is ending, and a key
// needs a window.
void OnChooseMuteHotkey(HWND window) {
    if (BringMuteHotkeyWindowForward())
        return;
    UnregisterMuteKeys();
    ChooseMuteHotkey(window);
    if (!IsWindow(window))
        return;
    RegisterMuteKeys();
    RefreshTrayState();
}

// The mute key's menu commands are carried out here, as the controls'
// clicks are; the tray menu's others by the tray.
void OnTrayMenuCommand(HWND window, UINT command) {
    switch (command) {
    case IDM_MUTEHELD:
        ToggleHeldMute();
        OnHeldMuteChanged();
        break;
    case IDM_MUTEHOTKEY: OnChooseMuteHotkey(window); break;
    default: OnMenuCommand(command); break;
    }
}

// A menu command has no control; of the controls, only clicks count.
MessageResult OnCommand(HWND window, int id, int code, HWND control) {
    if (!control) {
        OnTrayMenuCommand(window, id);
        return PASS_ON;
    }
    if (code != BN_CLICKED)
        return PASS_ON;
    switch (id) {
    case IDC_CLOSETAB: CloseLockTab(); break;
    case IDC_VOLLOCK: OnVolumeLockClicked(SelectedLock()); break;
    case IDC_MUTELOCK: OnMuteLockClicked(SelectedLock()); break;
    case IDC_MUTED: OnMutedClicked(SelectedLock()); break;
    }
    // The tip and the icon tell of the locks' settings.
    RefreshTrayState();
    return PASS_ON;
}

// Only the volume slider scrolls anything here.
MessageResult OnHScroll(int code, int thumb, HWND from) {
    MessageResult result = OnVolumeSlider(SelectedLock(), code, thumb, from);
    RefreshTrayState();
    return result;
}

// A mixer handle that belongs to no lock is answered 0.
MessageResult OnMixerChange(HMIXER mixer, DWORD controlId) {
    return OnMixerControlChange(mixer, controlId) ? PASS_ON : ANSWER_ZERO;
}

// A device that has a tab already (or is no device) is answered 0. A look
// that is due comes first: the lock must open the device it was given.
MessageResult OnAddLock(HWND window, LPARAM device) {
    LookBeforeLocking(window);
    bool added = AddLockTab(device);
    LookAfterLocking(window, device);
    if (!added)
        return ANSWER_ZERO;
    // A box of the load may be open: its loop now polls the new lock.
    LockAddedInModalLoop();
    RefreshTrayState();
    return PASS_ON;
}

// The session is ending: the process will be ended without this window
// being destroyed, so save now what the orderly end would save. While the
// load is still under way (a box of it open), the file holds more than the
// table: it is left as it is.
MessageResult OnEndSession(bool ending) {
    if (ending && ConfigLoaded())
        SaveConfig();
    return PASS_ON;
}

// The mute key or the talk key pressed anywhere.
MessageResult OnHotKey(WPARAM id) {
    if (id == MUTE_HOTKEY_ID) {
        ToggleHeldMute();
        OnHeldMuteChanged();
    } else if (id == TALK_HOTKEY_ID && OnTalkKeyDown()) {
        OnHeldMuteChanged();
    }
    return PASS_ON;
}

// A script's command: the commands tell the tray themselves; a command taken
// (answered other than 0) may have changed the held mute the page shows.
MessageResult OnScriptCommand(const COPYDATASTRUCT* data) {
    MessageResult result = OnCopyData(data);
    if (result.value != 0)
        ShowSelectedHeldMute();
    return result;
}

// The modal loops' poll timer has a procedure of its own.
MessageResult OnTimer(HWND window, UINT_PTR timer) {
    switch (timer) {
    case TRAY_RETRY_TIMER: OnTrayRetryTimer(); break;
    case DEVICE_SETTLE_TIMER: OnDeviceSettleTimer(window); break;
    case DEVICE_RECHECK_TIMER: OnDeviceRecheckTimer(window); break;
    case DEVICE_RETRY_TIMER: OnDeviceRetryTimer(window); break;
    case DEVICE_WAKE_TIMER: OnDeviceWakeTimer(window); break;
    case BALLOON_TIMER: OnBalloonTimer(); break;
    }
    return PASS_ON;
}

// Teardown, in order: the tray icon and menu, the dialog, the fonts, then
// the end of the main loop.
MessageResult OnDestroy() {
    RemoveTrayIcon();
    DestroyTrayMenu();
    DestroyNewLockDialog();
    DestroyMuteIndicator();
    DeleteObject(mainWindowState.mainFont);
    DeleteObject(mainWindowState.smallFont);
    DeleteObject(mainWindowState.tinyFont);
    PostQuitMessage(0);
    // Nothing is shown any more, and no timer of this window can run.
    SetLockPageView(nullptr);
    SetTrayLockOrder(nullptr);
    SetLockActionWatch(nullptr);
    ForgetLockNotices();
    StopDeviceWatch();
    // The controls go with the window: the last loop pass must not send to
    // their handles, which other windows may get.
    for (HWND& control : controlWindows)
        control = nullptr;
    return ANSWER_ZERO;
}

// A registered message has no fixed number, so it cannot be a case label.
MessageResult OnRegisteredMessage(UINT message) {
    if (message == mainWindowState.taskbarCreated && message != 0)
        OnTaskbarCreated();
    return PASS_ON;
}

} // namespace

const LockActionWatch LOCK_ACTION_WATCH = {OnLockUndone, TellRefused, OnLockChanged};

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    MessageResult result = PASS_ON;
    switch (message) {
    case WM_CREATE: result = OnCreate(window); break;
    case WM_SIZE: result = OnSize(LOWORD(lParam), HIWORD(lParam)); break;
    case WM_GETMINMAXINFO: result = OnGetMinMaxInfo(reinterpret_cast<MINMAXINFO*>(lParam)); break;
    case WM_DRAWITEM:
        result = OnDrawItem(static_cast<UINT>(wParam), reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
        break;
    case WM_NOTIFY: result = OnNotify(reinterpret_cast<NMHDR*>(lParam)); break;
    case WM_COMMAND:
        result = OnCommand(window, LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam));
        break;
    case WM_HSCROLL:
        result = OnHScroll(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam));
        break;
    case MM_MIXM_CONTROL_CHANGE:
        result = OnMixerChange(reinterpret_cast<HMIXER>(wParam), static_cast<DWORD>(lParam));
        break;
    case WM_TRAYICON: result = OnTrayIcon(window, LOWORD(lParam)); break;
    case WM_ADDLOCK: result = OnAddLock(window, lParam); break;
    case WM_SYSCOMMAND: result = OnSysCommand(window, static_cast<UINT>(wParam)); break;
    case WM_ENDSESSION: result = OnEndSession(wParam != FALSE); break;
    case WM_ENTERMENULOOP:
    case WM_ENTERSIZEMOVE: result = OnEnterModalLoop(); break;
    case WM_EXITMENULOOP:
    case WM_EXITSIZEMOVE: result = OnExitModalLoop(); break;
    case WM_TIMER: result = OnTimer(window, wParam); break;
    case WM_HOTKEY: result = OnHotKey(wParam); break;
    case WM_COPYDATA:
        result = OnScriptCommand(reinterpret_cast<const COPYDATASTRUCT*>(lParam));
        break;
    case WM_DEVICECHANGE: result = OnDeviceChange(window, wParam); break;
    case WM_POWERBROADCAST: result = OnPowerBroadcast(window, wParam); break;
    case WM_DESTROY: result = OnDestroy(); break;
    default: result = OnRegisteredMessage(message); break;
    }
    return Finish(result, window, message, wParam, lParam);
}

void OnHeldMuteChanged() {
    ShowSelectedHeldMute();
    RefreshTrayState();
}

LRESULT CALLBACK ForwardToParentProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam) {
    // Forwarded: the notifications of the controls inside.
    if (message == WM_COMMAND || message == WM_HSCROLL)
        SendMessageA(GetParent(control), message, wParam, lParam);
    if (IsKeptFromControl(control, message, lParam))
        return 0;
    // Everything else, and the notifications too, the control handles as ever.
    WNDPROC previous = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(control, GWLP_USERDATA));
    return CallWindowProcA(previous, control, message, wParam, lParam);
}

bool RegisterMainWindowClass(HINSTANCE instance) {
    // The small icon is the same icon, loaded a second time.
    if (RegisterWindowClass(instance, PRODUCT_NAME, MainWindowProc,
                            LoadIconA(instance, APP_ICON_NAME)))
        return true;
    ReportClassRegistrationFailure();
    return false;
}

HWND CreateMainWindow(HINSTANCE instance) {
    return CreateWindowExA(0, PRODUCT_NAME, PRODUCT_NAME, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
                           CW_USEDEFAULT, CW_USEDEFAULT, MAIN_WINDOW_WIDTH, MAIN_WINDOW_HEIGHT,
                           nullptr, nullptr, instance, nullptr);
}
