#include "ui/tray_icon.h"

#include <string.h>

#include "config/program_settings.h"
#include "core/modal_loop.h"
#include "core/process_handles.h"
#include "core/version.h"
#include "ui/controls.h"
#include "ui/hotkey_dialog.h"
#include "ui/lock_tabs.h"
#include "ui/mute_key.h"

NOTIFYICONDATAA trayIcon = {};
HMENU trayMenu = nullptr;

const char ABOUT_TEXT[] = "" KESTRUNE_PRODUCT "\r\n"
                          "Version " KESTRUNE_VERSION "\r\n"
                          "\r\n"
                          "More great software available at:\r\n"
                          "https://kestrune.example.org\r\n"
                          "\r\n" KESTRUNE_COPYRIGHT;
const char ABOUT_CAPTION[] = "About " KESTRUNE_PRODUCT;

namespace {

// InsertMenuA at this position appends.
const UINT APPEND = 0xFFFFFFFF;
const UINT_PTR SEPARATOR_ID = 1;
const UINT SYSCOMMAND_MASK = 0xFFF0;

struct {
    // Retries left while the shell refuses the icon; 0 while none run.
    int triesLeft;
} trayRetry = {};

const char MUTED_ICON_NAME[] = "APP_ICON_MUTED";
const char CUT_MARK[] = "...";
const char MUTE_HOTKEY_ITEM[] = "Mute Hotkey...";
const char MUTE_HOTKEY_IN_USE_ITEM[] = "Mute Hotkey... (in use)";
// More lock lines than this cannot fit in the tip: each takes at least ten
// characters.
const int MAX_TIP_LOCKS = 16;

struct {
    HICON appIcon;
    HICON mutedIcon;
    bool muted; // the muted variant is shown
} trayLook = {};

// "Desk Mic: 60 %, muted", one lock's line.
void AppendLockLine(char* text, const DeviceLock& lock) {
    text += lstrlenA(text);
    text += wsprintfA(text, "\n%s: ", lock.deviceName);
    if (!IsConnected(lock)) {
        lstrcpyA(text, "waiting");
        return;
    }
    bool volume = (lock.flags & LOCK_VOLUME) != 0;
    bool mute = (lock.flags & LOCK_MUTE) != 0;
    if (!volume && !mute) {
        lstrcpyA(text, "not held");
        return;
    }
    if (volume)
        text += wsprintfA(text, "%d %%", LevelToPercent(lock.lockedVolume));
    if (mute)
        wsprintfA(text, "%s%s", volume ? ", " : "", lock.lockedMute ? "muted" : "unmuted");
}

// Where a cut to at most `limit` bytes may end: never after a lone lead byte.
int CutLength(const char* text, int limit, UINT codePage) {
    int length = 0;
    while (text[length]) {
        int step =
            IsDBCSLeadByteEx(codePage, static_cast<BYTE>(text[length])) && text[length + 1] ? 2 : 1;
        if (length + step > limit)
            break;
        length += step;
    }
    return length;
}

void SetWindowIcons(HICON icon) {
    SendMessageA(mainWindow, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
    SendMessageA(mainWindow, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
}

void RefreshMenu(bool muted) {
    if (!trayMenu)
        return;
    CheckMenuItem(trayMenu, IDM_MUTEHELD, MF_BYCOMMAND | (muted ? MF_CHECKED : MF_UNCHECKED));
    CheckMenuItem(trayMenu, IDM_NOTIFY,
                  MF_BYCOMMAND | (programSettings.notify ? MF_CHECKED : MF_UNCHECKED));
    ModifyMenuA(trayMenu, IDM_MUTEHOTKEY, MF_BYCOMMAND | MF_STRING, IDM_MUTEHOTKEY,
                MuteHotkeyInUse() ? MUTE_HOTKEY_IN_USE_ITEM : MUTE_HOTKEY_ITEM);
}

// The tip and the icon for the locks as they are now, into the record.
// Whether either changed.
bool FillTipAndIcon() {
    int devices[MAX_TIP_LOCKS];
    const DeviceLock* locks[MAX_TIP_LOCKS];
    int count = LockTabDevices(devices, MAX_TIP_LOCKS);
    for (int i = 0; i < count; ++i)
        locks[i] = &DeviceLockTable[devices[i]];
    char tip[TRAY_TIP_SIZE];
    FormatTrayTip(locks, count, CP_ACP, tip);
    bool muted = HeldMuted(DeviceLockTable, deviceCount);
    HICON icon = muted && trayLook.mutedIcon ? trayLook.mutedIcon : trayLook.appIcon;
    bool changed = strcmp(tip, trayIcon.szTip) != 0 || icon != trayIcon.hIcon;
    lstrcpynA(trayIcon.szTip, tip, sizeof trayIcon.szTip);
    trayIcon.hIcon = icon;
    if (muted != trayLook.muted) {
        trayLook.muted = muted;
        SetWindowIcons(icon);
    }
    RefreshMenu(muted);
    return changed;
}

// Whether the shell holds the icon now. It refuses to add an icon that it
// holds already, as after a second TaskbarCreated: that counts as added.
bool PutIconInTray() {
    return Shell_NotifyIconA(NIM_ADD, &trayIcon) || Shell_NotifyIconA(NIM_MODIFY, &trayIcon);
}

void StopTrayRetries() {
    trayRetry.triesLeft = 0;
    KillTimer(mainWindow, TRAY_RETRY_TIMER);
}

void AddOrRetry() {
    if (PutIconInTray()) {
        StopTrayRetries();
        return;
    }
    trayRetry.triesLeft = TRAY_RETRIES;
    SetTimer(mainWindow, TRAY_RETRY_TIMER, TRAY_RETRY_MS, nullptr);
}

// Hides a main window in sight; brings a hidden or minimised one back,
// restored and on top.
void ToggleMainWindow(HWND window) {
    // Minimised otherwise than by its minimise command (which hides it), it
    // is out of sight all the same: shown, not hidden.
    if (IsWindowVisible(window) && !IsIconic(window)) {
        ShowWindow(window, SW_HIDE);
        return;
    }
    ShowWindow(window, SW_RESTORE);
    SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SetForegroundWindow(window);
}

// Opens the tray menu at the mouse cursor.
void ShowTrayMenu(HWND window) {
    POINT cursor = {0, 0};
    GetCursorPos(&cursor);
    // A notification-area menu closes on a click elsewhere only when its
    // owner is in the foreground, and must be followed by a message to it.
    SetForegroundWindow(window);
    // A chosen item comes back as WM_COMMAND with lParam 0.
    TrackPopupMenu(trayMenu, TPM_BOTTOMALIGN, cursor.x, cursor.y, 0, window, nullptr);
    PostMessageA(window, WM_NULL, 0, 0);
}

} // namespace

void AddTrayIcon() {
    // The record without its last member, hBalloonIcon: the size every shell
    // since the version-3 record accepts.
    trayIcon.cbSize = NOTIFYICONDATAA_V3_SIZE;
    trayIcon.hWnd = mainWindow;
    trayIcon.uID = TRAY_ICON_ID;
    trayIcon.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    trayIcon.uCallbackMessage = WM_TRAYICON;
    trayLook.appIcon = LoadIconA(moduleHandle, APP_ICON_NAME);
    trayLook.mutedIcon = LoadIconA(moduleHandle, MUTED_ICON_NAME);
    trayIcon.hIcon = trayLook.appIcon;
    FillTipAndIcon();
    AddOrRetry();
}

void RefreshTrayState() {
    // Before the icon is added, or once it is gone, only the record is kept.
    if (FillTipAndIcon() && trayIcon.cbSize && trayRetry.triesLeft == 0)
        Shell_NotifyIconA(NIM_MODIFY, &trayIcon);
}

void ShowTrayBalloon(const char* text) {
    if (!trayIcon.cbSize)
        return;
    trayIcon.uFlags |= NIF_INFO;
    lstrcpynA(trayIcon.szInfo, text, sizeof trayIcon.szInfo);
    lstrcpynA(trayIcon.szInfoTitle, PRODUCT_NAME, sizeof trayIcon.szInfoTitle);
    trayIcon.dwInfoFlags = NIIF_INFO;
    Shell_NotifyIconA(NIM_MODIFY, &trayIcon);
    // Later changes of the tip or the icon must not show it again.
    trayIcon.uFlags &= ~NIF_INFO;
    trayIcon.szInfo[0] = '\0';
    trayIcon.szInfoTitle[0] = '\0';
    trayIcon.dwInfoFlags = 0;
}

void FormatTrayTip(const DeviceLock* const* locks, int count, UINT codePage,
                   char tip[TRAY_TIP_SIZE]) {
    char text[TIP_TEXT_SIZE];
    lstrcpyA(text, PRODUCT_NAME);
    // A line is at most a name, its label and both values: it always fits
    // while the text is still short enough for the tip.
    for (int i = 0; i < count && lstrlenA(text) < TRAY_TIP_SIZE; ++i)
        AppendLockLine(text, *locks[i]);
    int length = lstrlenA(text);
    if (length >= TRAY_TIP_SIZE) {
        length = CutLength(text, TRAY_TIP_SIZE - 1 - lstrlenA(CUT_MARK), codePage);
        lstrcpyA(text + length, CUT_MARK);
    }
    lstrcpynA(tip, text, TRAY_TIP_SIZE);
}

void RemoveTrayIcon() {
    StopTrayRetries();
    Shell_NotifyIconA(NIM_DELETE, &trayIcon);
    // Nothing left for a later TaskbarCreated to bring back.
    trayIcon = NOTIFYICONDATAA();
    trayLook = {};
}

void OnTaskbarCreated() {
    // Before AddTrayIcon there is nothing to restore; it adds the icon itself.
    if (trayIcon.cbSize)
        AddOrRetry();
}

void OnTrayRetryTimer() {
    // A tick queued before the retries ended.
    if (trayRetry.triesLeft == 0)
        return;
    if (PutIconInTray()) {
        StopTrayRetries();
        return;
    }
    if (--trayRetry.triesLeft > 0)
        return;
    StopTrayRetries();
    // Without an icon a window started in the tray could never be reached:
    // it opens as on a start outside the tray.
    ShowWindow(mainWindow, SW_SHOWNORMAL);
}

void CreateTrayMenu() {
    trayMenu = CreatePopupMenu();
    InsertMenuA(trayMenu, APPEND, MF_BYPOSITION | MF_STRING, IDM_SHOWHIDE, "Show/Hide Window");
    InsertMenuA(trayMenu, APPEND, MF_SEPARATOR, SEPARATOR_ID, "");
    InsertMenuA(trayMenu, APPEND, MF_BYPOSITION | MF_STRING, IDM_ABOUT, "About");
    // The additions go between the first items and "Exit", which stays last.
    InsertMenuA(trayMenu, APPEND, MF_SEPARATOR, SEPARATOR_ID, "");
    InsertMenuA(trayMenu, APPEND, MF_BYPOSITION | MF_STRING, IDM_MUTEHELD, "Mute Held Devices");
    InsertMenuA(trayMenu, APPEND, MF_BYPOSITION | MF_STRING, IDM_MUTEHOTKEY, MUTE_HOTKEY_ITEM);
    InsertMenuA(trayMenu, APPEND, MF_BYPOSITION | MF_STRING, IDM_NOTIFY, "Notify When a Lock Acts");
    InsertMenuA(trayMenu, APPEND, MF_SEPARATOR, SEPARATOR_ID, "");
    InsertMenuA(trayMenu, APPEND, MF_BYPOSITION | MF_STRING, IDM_EXIT, "Exit");
    RefreshMenu(false);
}

void DestroyTrayMenu() {
    DestroyMenu(trayMenu);
    trayMenu = nullptr;
}

MessageResult OnTrayIcon(HWND window, UINT mouseMessage) {
    switch (mouseMessage) {
    case WM_LBUTTONDBLCLK: ToggleMainWindow(window); break;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN: ShowTrayMenu(window); break;
    }
    return PASS_ON;
}

void OnMenuCommand(UINT command) {
    switch (command) {
    case IDM_SHOWHIDE: ToggleMainWindow(mainWindow); break;
    case IDM_ABOUT:
        PollingMessageBox(mainWindow, ABOUT_TEXT, ABOUT_CAPTION, MB_OK | MB_ICONINFORMATION);
        break;
    case IDM_EXIT:
        // The default handling destroys the window, which ends the program.
        SendMessageA(mainWindow, WM_CLOSE, 0, 0);
        break;
    case IDM_MUTEHELD: ToggleHeldMute(); break;
    case IDM_MUTEHOTKEY: ChooseMuteHotkey(mainWindow); break;
    case IDM_NOTIFY:
        programSettings.notify = !programSettings.notify;
        programSettings.notifyChanged = true;
        RefreshTrayState();
        break;
    }
}

MessageResult OnSysCommand(HWND window, UINT command) {
    if ((command & SYSCOMMAND_MASK) != SC_MINIMIZE)
        return PASS_ON;
    // Into the tray instead of the taskbar.
    ShowWindow(window, SW_HIDE);
    SetForegroundWindow(window);
    return ANSWER_ZERO;
}
