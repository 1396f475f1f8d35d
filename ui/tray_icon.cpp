#include "ui/tray_icon.h"

#include "core/modal_loop.h"
#include "core/process_handles.h"
#include "core/version.h"
#include "ui/controls.h"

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
    trayIcon.hIcon = LoadIconA(moduleHandle, APP_ICON_NAME);
    lstrcpynA(trayIcon.szTip, PRODUCT_NAME, sizeof trayIcon.szTip);
    AddOrRetry();
}

void RemoveTrayIcon() {
    StopTrayRetries();
    Shell_NotifyIconA(NIM_DELETE, &trayIcon);
    // Nothing left for a later TaskbarCreated to bring back.
    trayIcon = NOTIFYICONDATAA();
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
    InsertMenuA(trayMenu, APPEND, MF_BYPOSITION | MF_STRING, IDM_EXIT, "Exit");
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
