// Start-up, the single-instance rule, the main loop and shutdown.
#include <windows.h>

#include "app/command_line.h"
#include "app/single_instance.h"
#include "config/config_file.h"
#include "core/device_lock.h"
#include "core/process_handles.h"
#include "mixer/capture_devices.h"
#include "mixer/lock_enforcement.h"
#include "ui/main_window_class.h"
#include "ui/new_lock_dialog.h"
#include "ui/tray_icon.h"

namespace {

// The pause between two passes: one timer tick on Windows (about 16 ms, less
// while another program has raised the timer resolution).
const DWORD PASS_PAUSE_MS = 1;

// Every pass drains the queue, holds the mute switches and pauses, so a mute
// change is caught even when no message reports it. The pause ends at once
// when a message arrives, also one queued during the poll, so that a device
// changed behind the program's back is set back without waiting out the
// tick. Once WM_QUIT has been retrieved, that pass is completed and the loop
// ends with its exit code.
int RunMainLoop() {
    MSG message = {};
    bool quit = false;
    int exitCode = 0;
    while (!quit) {
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                quit = true;
                exitCode = static_cast<int>(message.wParam);
            }
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        PollMuteLocks();
        MsgWaitForMultipleObjectsEx(0, nullptr, PASS_PAUSE_MS, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    }
    return exitCode;
}

} // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR arguments, int) {
    // The show command is ignored: the window opens in its normal state,
    // unless the arguments ask for a start in the tray.
    EnumerateCaptureDevices();
    moduleHandle = GetModuleHandleA(nullptr);

    HWND window = nullptr;
    {
        // From the look for a running window until this start has its own, no
        // other start may look: both would find none and both would stay.
        StartUpLock startUp;
        HWND running = FindWindowA(PRODUCT_NAME, nullptr);
        if (running) {
            ShowWindow(running, SW_RESTORE);
            SetForegroundWindow(running);
            return 0;
        }
        // A failed registration has written its line: the program ends at
        // once, with status 0.
        if (!RegisterMainWindowClass(moduleHandle))
            return 0;
        window = CreateMainWindow(moduleHandle);
    }
    if (!window)
        return 0;
    mainWindow = window;
    // Started in the tray (at sign-in), the window stays hidden as if
    // minimised there; the icon and the locks work as always.
    if (!StartsInTray(arguments)) {
        ShowWindow(mainWindow, SW_SHOWNORMAL);
        UpdateWindow(mainWindow);
    }

    AddTrayIcon();
    newLockDialogWindow = CreateNewLockDialog(mainWindow, DeviceLockTable, deviceCount, nullptr);
    LoadConfig();

    int status = RunMainLoop();

    SaveConfig();
    UnregisterClassA(PRODUCT_NAME, moduleHandle);
    return status;
}
