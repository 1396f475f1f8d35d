#include "tests/support/main_window_fixture.h"

#include "core/device_lock.h"
#include "core/handles.h"
#include "mixer/capture_devices.h"
#include "mixer/lock_enforcement.h"
#include "ui/main_window_class.h"
#include "ui/new_lock_dialog.h"

namespace {

// One pass of the main loop; true once WM_QUIT has been retrieved.
bool RunPass() {
    MSG message;
    bool quit = false;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT)
            quit = true;
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    PollMuteLocks();
    Sleep(1);
    return quit;
}

} // namespace

HWND StartMainWindow() {
    EnumerateCaptureDevices();
    moduleHandle = GetModuleHandleA(nullptr);
    if (!RegisterMainWindowClass(moduleHandle))
        return nullptr;
    mainWindow = CreateMainWindow(moduleHandle);
    if (!mainWindow)
        return nullptr;
    ShowWindow(mainWindow, SW_SHOWNORMAL);
    UpdateWindow(mainWindow);
    newLockDialogWindow = CreateNewLockDialog(mainWindow, DeviceLockTable, deviceCount, nullptr);
    RunLoopFor(50);
    return mainWindow;
}

void RunLoopFor(int ms) {
    DWORD start = GetTickCount();
    while (GetTickCount() - start < static_cast<DWORD>(ms))
        RunPass();
}

bool CloseMainWindow() {
    if (!mainWindow || !IsWindow(mainWindow))
        return false;
    PostMessageA(mainWindow, WM_CLOSE, 0, 0);
    DWORD start = GetTickCount();
    while (GetTickCount() - start < 2000)
        if (RunPass())
            return true;
    return false;
}
