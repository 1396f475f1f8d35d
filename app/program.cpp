#include "app/program.h"

#include "app/command_line.h"
#include "app/start_up_lock.h"
#include "config/config_file.h"
#include "core/device_lock.h"
#include "core/process_handles.h"
#include "mixer/capture_devices.h"
#include "mixer/lock_enforcement.h"
#include "ui/main_window.h"
#include "ui/mute_key.h"
#include "ui/new_lock_dialog.h"
#include "ui/tray_icon.h"

StartResult StartProgram(const char* arguments) {
    // The show command is ignored: the window opens in its normal state,
    // unless the arguments ask for a start in the tray.
    if (!EnumerateCaptureDevices())
        return START_FAILED;
    moduleHandle = GetModuleHandleA(nullptr);
    {
        // From the look for a running window until this start has its own, no
        // other start may look: both would find none and both would stay.
        StartUpLock startUp;
        HWND running = FindWindowA(PRODUCT_NAME, nullptr);
        if (running) {
            ShowWindow(running, SW_RESTORE);
            SetForegroundWindow(running);
            return ANOTHER_INSTANCE_RUNS;
        }
        if (!OpenMainWindow())
            return START_FAILED;
    }
    // Started in the tray (at sign-in), the window stays hidden as if
    // minimised there; the icon and the locks work as always, and a lock
    // whose device is not connected yet waits for it without a box.
    bool inTray = StartsInTray(arguments);
    if (!inTray) {
        ShowWindow(mainWindow, SW_SHOWNORMAL);
        UpdateWindow(mainWindow);
    }
    AddTrayIcon();
    if (!OpenNewLockDialog()) {
        // Ended now, the process would leave its icon in the tray until the
        // mouse passes over it.
        RemoveTrayIcon();
        return START_FAILED;
    }
    LoadConfig(inTray ? QUIET_MISSING_DEVICES : SHOW_MISSING_DEVICES);
    // The key read from the file, or the default one.
    RegisterMuteHotkey();
    return PROGRAM_STARTED;
}

bool OpenMainWindow() {
    // A failed registration has written its line.
    if (!RegisterMainWindowClass(moduleHandle))
        return false;
    mainWindow = CreateMainWindow(moduleHandle);
    return mainWindow != nullptr;
}

bool OpenNewLockDialog() {
    bool classRegistered = true;
    newLockDialogWindow =
        CreateNewLockDialog(mainWindow, DeviceLockTable, deviceCount, nullptr, &classRegistered);
    return classRegistered;
}

namespace {

// The pause between two passes: one timer tick on Windows (about 16 ms, less
// while another program has raised the timer resolution).
const DWORD PASS_PAUSE_MS = 1;

} // namespace

// Every pass drains the queue, holds the mute switches and pauses, so a mute
// change is caught even when no message reports it. The pause ends at once
// when a message arrives, also one queued during the poll, so that a device
// changed behind the program's back is set back without waiting out the
// tick.
bool RunLoopPass(int* exitCode) {
    MSG message = {};
    bool quit = false;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            quit = true;
            *exitCode = static_cast<int>(message.wParam);
        }
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    PollMuteLocks();
    MsgWaitForMultipleObjectsEx(0, nullptr, PASS_PAUSE_MS, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    return quit;
}

void EndProgram() {
    SaveConfig();
    UnregisterClassA(PRODUCT_NAME, moduleHandle);
}
