#include "app/program.h"

#include "app/command_line.h"
#include "app/loop_pace.h"
#include "app/start_up_lock.h"
#include "config/config_file.h"
#include "core/device_lock.h"
#include "core/modal_loop.h"
#include "core/process_handles.h"
#include "core/timers.h"
#include "mixer/capture_devices.h"
#include "mixer/lock_enforcement.h"
#include "tray/mute_key.h"
#include "tray/talk_key.h"
#include "tray/tray_icon.h"
#include "ui/device_watch.h"
#include "ui/main_window.h"
#include "ui/new_lock_dialog.h"

namespace {

// The poll's schedule on the performance counter, which is monotonic and
// does not follow the system timer's resolution. One schedule for the main
// loop and the modal loops, so that the pace holds across both.
struct {
    PollSchedule schedule;
    long long ticksPerSecond;
    // While a poll runs: a message taken inside it must not start another.
    bool polling;
    // While a modal loop runs with a lock active: the hook on the messages
    // the modal loop takes, and whether its timer is set.
    HHOOK modalHook;
    bool modalTimer;
} mutePoll = {};

long long CounterNow() {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now.QuadPart;
}

long long PaceTicks() {
    if (mutePoll.ticksPerSecond == 0) {
        LARGE_INTEGER frequency;
        QueryPerformanceFrequency(&frequency);
        mutePoll.ticksPerSecond = frequency.QuadPart;
    }
    return mutePoll.ticksPerSecond * MUTE_POLL_PACE_MS / 1000;
}

// Holds the mute switches when the poll is due; returns how long the loop
// may then wait for messages.
DWORD PollWhenDue() {
    long long pace = PaceTicks();
    int locks = ActiveLockCount();
    long long now = CounterNow();
    bool due = !mutePoll.polling && PollIsDue(mutePoll.schedule, locks, now);
    if (due) {
        mutePoll.polling = true;
        if (PollMuteLocks())
            LookForGoneDevice();
        // The talk key's release, read only while it is down.
        if (PollTalkKey())
            OnHeldMuteChanged();
        mutePoll.polling = false;
    }
    RecordPass(mutePoll.schedule, locks, due, now, pace);
    // The poll's own time is taken off the wait.
    return WaitBeforePollMs(mutePoll.schedule, CounterNow(), mutePoll.ticksPerSecond);
}

// A modal loop takes every message of the thread, and it takes them without
// the main loop: the hook polls when the poll is due, however busy the queue
// (a timer's tick comes only once no posted message waits).
LRESULT CALLBACK OnModalLoopMessage(int code, WPARAM removal, LPARAM message) {
    if (code == HC_ACTION)
        PollWhenDue();
    return CallNextHookEx(mutePoll.modalHook, code, removal, message);
}

void FollowModalLoops();

// While the queue is empty no message comes to the hook: the timer wakes the
// modal loop when the next poll is due.
void CALLBACK OnModalPollTick(HWND window, UINT, UINT_PTR timer, DWORD) {
    if (!InModalLoop() || ActiveLockCount() == 0) {
        FollowModalLoops();
        return;
    }
    DWORD wait = PollWhenDue();
    SetTimer(window, timer, wait > 0 ? wait : 1, OnModalPollTick);
}

// The hook and the timer exist only while a modal loop runs and a lock is
// active: with no lock, a box or a menu wakes nothing.
void FollowModalLoops() {
    bool wanted = InModalLoop() && ActiveLockCount() > 0;
    if (wanted && !mutePoll.modalHook)
        mutePoll.modalHook =
            SetWindowsHookExA(WH_GETMESSAGE, OnModalLoopMessage, nullptr, GetCurrentThreadId());
    else if (!wanted && mutePoll.modalHook && UnhookWindowsHookEx(mutePoll.modalHook))
        mutePoll.modalHook = nullptr;
    if (wanted && !mutePoll.modalTimer)
        mutePoll.modalTimer =
            SetTimer(mainWindow, MODAL_POLL_TIMER, MUTE_POLL_PACE_MS, OnModalPollTick) != 0;
    else if (!wanted && mutePoll.modalTimer) {
        // The window may have gone with its timers.
        KillTimer(mainWindow, MODAL_POLL_TIMER);
        mutePoll.modalTimer = false;
    }
}

const ModalLoopWatch MODAL_LOOP_POLL = {FollowModalLoops};

} // namespace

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
    // The keys read from the file, or the default ones, from the window's
    // creation: they work while a box of the load is up.
    LoadProgramSettings();
    RegisterMuteKeys();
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
    return PROGRAM_STARTED;
}

bool OpenMainWindow() {
    // A failed registration has written its line.
    if (!RegisterMainWindowClass(moduleHandle))
        return false;
    mainWindow = CreateMainWindow(moduleHandle);
    if (!mainWindow)
        return false;
    // A new window has no timer yet.
    mutePoll.modalTimer = false;
    SetModalLoopWatch(&MODAL_LOOP_POLL);
    return true;
}

bool OpenNewLockDialog() {
    bool classRegistered = true;
    CreateNewLockDialog(mainWindow, nullptr, &classRegistered);
    return classRegistered;
}

// Every pass drains the queue, then holds the mute switches if the poll is
// due, so a mute change is caught even when no message reports it. The drain
// ends when the poll is due, whatever keeps coming: a program that posts to
// this window without pause must not hold the poll off. The wait that
// follows lasts until the next poll, timed from a monotonic clock, not from
// the system timer: a program that raises the timer to 1 ms must not make the
// loop wake a thousand times a second. With no active lock there is no poll
// and the loop waits for messages only. A message ends the wait at once, also
// one queued during the poll, so that a device changed behind the program's
// back is set back without waiting out the pace.
bool RunLoopPass(int* exitCode, DWORD maxWaitMs) {
    MSG message = {};
    bool quit = false;
    long long pace = PaceTicks();
    long long drainStart = CounterNow();
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            quit = true;
            *exitCode = static_cast<int>(message.wParam);
        }
        TranslateMessage(&message);
        DispatchMessageA(&message);
        // A modal loop run by the message may have polled meanwhile.
        if (CounterNow() >= DrainDeadline(mutePoll.schedule, drainStart, pace))
            break;
    }
    DWORD wait = PollWhenDue();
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
