#include "app/program.h"

#include "app/command_line.h"
#include "app/loop_pace.h"
#include "app/start_up_lock.h"
#include "config/config_file.h"
#include "core/device_lock.h"
#include "core/process_handles.h"
#include "mixer/capture_devices.h"
#include "mixer/lock_enforcement.h"
#include "ui/device_watch.h"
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
    CreateNewLockDialog(mainWindow, DeviceLockTable, deviceCount, nullptr, &classRegistered);
    return classRegistered;
}

namespace {

// The poll's schedule on the performance counter, which is monotonic and
// does not follow the system timer's resolution.
struct {
    PollSchedule schedule;
    long long ticksPerSecond;
} loopPace = {};

long long CounterNow() {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now.QuadPart;
}

// Holds the mute switches when the poll is due; returns how long the loop
// may then wait for messages.
DWORD PollAtPace() {
    if (loopPace.ticksPerSecond == 0) {
        LARGE_INTEGER frequency;
        QueryPerformanceFrequency(&frequency);
        loopPace.ticksPerSecond = frequency.QuadPart;
    }
    int locks = ActiveLockCount();
    long long now = CounterNow();
    bool due = PollIsDue(loopPace.schedule, locks, now);
    if (due && PollMuteLocks())
        LookForGoneDevice();
    RecordPass(loopPace.schedule, locks, due, now,
               loopPace.ticksPerSecond * MUTE_POLL_PACE_MS / 1000);
    // The poll's own time is taken off the wait.
    return WaitBeforePollMs(loopPace.schedule, CounterNow(), loopPace.ticksPerSecond);
}

} // namespace

// Every pass drains the queue, then holds the mute switches if the poll is
// due, so a mute change is caught even when no message reports it. The drain
// ends when the poll is due, whatever keeps coming: a program that posts to
// this window without pause must not hold the poll off. The wait that
// follows lasts until the next poll, timed from a monotonic clock, not
// from the system timer: a program that raises the timer to 1 ms must not
// make the loop wake a thousand times a second. With no active lock there is
// no poll and the loop waits for messages only. A message ends the wait at
// once, also one queued during the poll, so that a device changed behind the
// program's back is set back without waiting out the pace.
bool RunLoopPass(int* exitCode, DWORD maxWaitMs) {
    MSG message = {};
    bool quit = false;
    long long pace = loopPace.ticksPerSecond * MUTE_POLL_PACE_MS / 1000;
    long long drainStart = CounterNow();
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            quit = true;
            *exitCode = static_cast<int>(message.wParam);
        }
        TranslateMessage(&message);
        DispatchMessageA(&message);
        if (CounterNow() >= DrainDeadline(loopPace.schedule, drainStart, pace))
            break;
    }
    DWORD wait = PollAtPace();
    // After WM_QUIT nothing may come to end a wait.
    if (quit)
        return true;
    MsgWaitForMultipleObjectsEx(0, nullptr, wait < maxWaitMs ? wait : maxWaitMs, QS_ALLINPUT,
                                MWMO_INPUTAVAILABLE);
    return false;
}

void EndProgram() {
    SaveConfig();
    UnregisterClassA(PRODUCT_NAME, moduleHandle);
}
