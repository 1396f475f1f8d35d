#include "tray/tray_icon.h"

#include <string.h>

#include "config/program_settings.h"
#include "core/modal_loop.h"
#include "core/process_handles.h"
#include "core/version.h"
#include "mixer/lock_rules.h"
#include "tray/mute_indicator.h"
#include "tray/mute_key.h"

namespace {

// The icons the tray and the window show.
struct TrayLook {
    HICON appIcon;
    HICON mutedIcon;
    bool muted; // the muted variant is shown
};

struct {
    // The shell's record of the icon: filled by AddTrayIcon, reused to
    // remove or re-add it, cleared once removed.
    NOTIFYICONDATAA record;
    TrayLook look;
    // Retries left while the shell refuses the icon; 0 while none run.
    int triesLeft;
    // The popup menu, from the main window's creation to its destruction.
    HMENU menu;
    // The tip's order of the locks, from the main window's creation to its
    // destruction.
    TrayLockOrder lockOrder;
} trayIcon = {};

// The About box's text, seven lines.
const char ABOUT_TEXT[] = "" KESTRUNE_PRODUCT "\r\n"
                          "Version " KESTRUNE_VERSION "\r\n"
                          "\r\n"
                          "More great software available at:\r\n"
                          "https://kestrune.example.org\r\n"
                          "\r\n" KESTRUNE_COPYRIGHT;
const char ABOUT_CAPTION[] = "About " KESTRUNE_PRODUCT;

// InsertMenuA at this position appends.
const UINT APPEND = 0xFFFFFFFF;
const UINT_PTR SEPARATOR_ID = 1;
const UINT SYSCOMMAND_MASK = 0xFFF0;

const char CUT_MARK[] = "...";
const char MUTE_HOTKEY_ITEM[] = "Mute Hotkey...";
const char MUTE_HOTKEY_IN_USE_ITEM[] = "Mute Hotkey... (in use)";
// The shortest lock line: a line feed, then ": 0 %" after a device name
// that the system left empty.
const int SHORTEST_TIP_LINE = 6;
// More lock lines than fit in the tip, so that a tip that is full is cut
// and ends with the cut mark rather than leave locks out unmarked.
const int MAX_TIP_LOCKS = TRAY_TIP_SIZE / SHORTEST_TIP_LINE + 1;

// "Desk Mic: 60 %, muted", one lock's line: what its device holds, and
// whether it refuses.
void AppendLockLine(char* text, const DeviceLock& lock) {
    text += lstrlenA(text);
    text += wsprintfA(text, "\n%s: ", lock.deviceName);
    bool volume = (lock.flags & LOCK_VOLUME) != 0;
    bool mute = (lock.flags & LOCK_MUTE) != 0;
    const char* state = !IsConnected(lock) ? "waiting"
                        : !lock.mixer      ? "does not answer"
                        : !volume && !mute ? "not held"
                                           : nullptr;
    if (state) {
        lstrcpyA(text, state);
        return;
    }
    if (volume)
        text += wsprintfA(text, "%d %%", LevelToPercent(lock.lockedVolume));
    if (mute)
        text += wsprintfA(text, "%s%s", volume ? ", " : "", lock.lockedMute ? "muted" : "unmuted");
    if (Refuses(lock, false) || Refuses(lock, true))
        lstrcpyA(text, " (device refuses)");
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
    if (!trayIcon.menu)
        return;
    CheckMenuItem(trayIcon.menu, IDM_MUTEHELD, MF_BYCOMMAND | (muted ? MF_CHECKED : MF_UNCHECKED));
    CheckMenuItem(trayIcon.menu, IDM_NOTIFY,
                  MF_BYCOMMAND | (programSettings.notify ? MF_CHECKED : MF_UNCHECKED));
    CheckMenuItem(trayIcon.menu, IDM_INDICATOR,
                  MF_BYCOMMAND | (programSettings.indicator ? MF_CHECKED : MF_UNCHECKED));
    ModifyMenuA(trayIcon.menu, IDM_MUTEHOTKEY, MF_BYCOMMAND | MF_STRING, IDM_MUTEHOTKEY,
                MuteHotkeyInUse() || TalkHotkeyInUse() ? MUTE_HOTKEY_IN_USE_ITEM
                                                       : MUTE_HOTKEY_ITEM);
}

// The tip and the icon for the locks as they are now, into the record.
// Whether either changed.
bool FillTipAndIcon() {
    int devices[MAX_TIP_LOCKS];
    const DeviceLock* locks[MAX_TIP_LOCKS];
    int count = trayIcon.lockOrder ? trayIcon.lockOrder(devices, MAX_TIP_LOCKS) : 0;
    for (int i = 0; i < count; ++i)
        locks[i] = &DeviceLockTable[devices[i]];
    char tip[TRAY_TIP_SIZE];
    FormatTrayTip(locks, count, CP_ACP, tip);
    bool muted = ReadMuteLocks(DeviceLockTable, deviceCount) == MUTE_ALL_MUTED;
    HICON icon = muted && trayIcon.look.mutedIcon ? trayIcon.look.mutedIcon : trayIcon.look.appIcon;
    bool changed = strcmp(tip, trayIcon.record.szTip) != 0 || icon != trayIcon.record.hIcon;
    lstrcpynA(trayIcon.record.szTip, tip, sizeof trayIcon.record.szTip);
    trayIcon.record.hIcon = icon;
    if (muted != trayIcon.look.muted) {
        trayIcon.look.muted = muted;
        SetWindowIcons(icon);
    }
    RefreshMenu(muted);
    return changed;
}

// Whether the shell holds the icon now. It refuses to add an icon that it
// holds already, as after a second TaskbarCreated: that counts as added.
bool PutIconInTray() {
    return Shell_NotifyIconA(NIM_ADD, &trayIcon.record) ||
           Shell_NotifyIconA(NIM_MODIFY, &trayIcon.record);
}

void StopTrayRetries() {
    trayIcon.triesLeft = 0;
    KillTimer(mainWindow, TRAY_RETRY_TIMER);
}

void AddOrRetry() {
    if (PutIconInTray()) {
        StopTrayRetries();
        return;
    }
    trayIcon.triesLeft = TRAY_RETRIES;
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
    TrackPopupMenu(trayIcon.menu, TPM_BOTTOMALIGN, cursor.x, cursor.y, 0, window, nullptr);
    PostMessageA(window, WM_NULL, 0, 0);
}

} // namespace

void AddTrayIcon() {
    // The record without its last member, hBalloonIcon: the size every shell
    // since the version-3 record accepts.
    trayIcon.record.cbSize = NOTIFYICONDATAA_V3_SIZE;
    trayIcon.record.hWnd = mainWindow;
    trayIcon.record.uID = TRAY_ICON_ID;
    trayIcon.record.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    trayIcon.record.uCallbackMessage = WM_TRAYICON;
    trayIcon.look.appIcon = LoadIconA(moduleHandle, APP_ICON_NAME);
    trayIcon.look.mutedIcon = LoadIconA(moduleHandle, MUTED_ICON_NAME);
    trayIcon.record.hIcon = trayIcon.look.appIcon;
    FillTipAndIcon();
    AddOrRetry();
}

void SetTrayLockOrder(TrayLockOrder order) {
    trayIcon.lockOrder = order;
}

void RefreshTrayState() {
    // Before the icon is added, or once it is gone, only the record is kept.
    if (FillTipAndIcon() && trayIcon.record.cbSize && trayIcon.triesLeft == 0)
        Shell_NotifyIconA(NIM_MODIFY, &trayIcon.record);
    RefreshMuteIndicator();
}

void ShowTrayBalloon(const char* text) {
    if (!trayIcon.record.cbSize)
        return;
    trayIcon.record.uFlags |= NIF_INFO;
    lstrcpynA(trayIcon.record.szInfo, text, sizeof trayIcon.record.szInfo);
    lstrcpynA(trayIcon.record.szInfoTitle, PRODUCT_NAME, sizeof trayIcon.record.szInfoTitle);
    trayIcon.record.dwInfoFlags = NIIF_INFO;
    Shell_NotifyIconA(NIM_MODIFY, &trayIcon.record);
    // Later changes of the tip or the icon must not show it again.
    trayIcon.record.uFlags &= ~NIF_INFO;
    trayIcon.record.szInfo[0] = '\0';
    trayIcon.record.szInfoTitle[0] = '\0';
    trayIcon.record.dwInfoFlags = 0;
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
    Shell_NotifyIconA(NIM_DELETE, &trayIcon.record);
    // Nothing left for a later TaskbarCreated to bring back.
    trayIcon.record = NOTIFYICONDATAA();
    trayIcon.look = {};
}

void OnTaskbarCreated() {
    // Before AddTrayIcon there is nothing to restore; it adds the icon itself.
    if (trayIcon.record.cbSize)
        AddOrRetry();
}

void OnTrayRetryTimer() {
    // A tick queued before the retries ended.
    if (trayIcon.triesLeft == 0)
        return;
    if (PutIconInTray()) {
        StopTrayRetries();
        return;
    }
    if (--trayIcon.triesLeft > 0)
        return;
    StopTrayRetries();
    // Without an icon a window started in the tray could never be reached:
    // it opens as on a start outside the tray.
    ShowWindow(mainWindow, SW_SHOWNORMAL);
}

void CreateTrayMenu() {
    HMENU menu = CreatePopupMenu();
    InsertMenuA(menu, APPEND, MF_BYPOSITION | MF_STRING, IDM_SHOWHIDE, "Show/Hide Window");
    InsertMenuA(menu, APPEND, MF_SEPARATOR, SEPARATOR_ID, "");
    InsertMenuA(menu, APPEND, MF_BYPOSITION | MF_STRING, IDM_ABOUT, "About");
    // The additions go between the first items and "Exit", which stays last.
    InsertMenuA(menu, APPEND, MF_SEPARATOR, SEPARATOR_ID, "");
    InsertMenuA(menu, APPEND, MF_BYPOSITION | MF_STRING, IDM_MUTEHELD, "Mute Held Devices");
    InsertMenuA(menu, APPEND, MF_BYPOSITION | MF_STRING, IDM_MUTEHOTKEY, MUTE_HOTKEY_ITEM);
    InsertMenuA(menu, APPEND, MF_BYPOSITION | MF_STRING, IDM_NOTIFY, "Notify When a Lock Acts");
    InsertMenuA(menu, APPEND, MF_BYPOSITION | MF_STRING, IDM_INDICATOR, "Show Mute Indicator");
    InsertMenuA(menu, APPEND, MF_SEPARATOR, SEPARATOR_ID, "");
    InsertMenuA(menu, APPEND, MF_BYPOSITION | MF_STRING, IDM_EXIT, "Exit");
    trayIcon.menu = menu;
    RefreshMenu(false);
}

void DestroyTrayMenu() {
    DestroyMenu(trayIcon.menu);
    trayIcon.menu = nullptr;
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
    case IDM_NOTIFY:
        programSettings.notify = !programSettings.notify;
        programSettings.notifyChanged = true;
        RefreshTrayState();
        break;
    case IDM_INDICATOR:
        programSettings.indicator = !programSettings.indicator;
        programSettings.indicatorChanged = true;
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
