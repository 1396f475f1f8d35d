#include "ui/device_watch.h"

#include <dbt.h>

#include "core/device_lock.h"
#include "mixer/capture_devices.h"
#include "mixer/device_mixer.h"
#include "mixer/lock_enforcement.h"
#include "tray/tray_icon.h"
#include "ui/lock_page.h"
#include "ui/lock_tabs.h"
#include "ui/new_lock_dialog.h"

namespace {

// A set that keeps changing under the look must not keep the watch looking.
const int MAX_UNSETTLED_LOOKS = 10;

struct {
    // The main window, while it is there to look.
    HWND window;
    // Whether a look was asked for and has not been made yet, and when the
    // first notice of its burst came (GetTickCount).
    bool lookPending;
    DWORD firstNotice;
    // Looks in a row that found the set changing under them.
    int unsettledLooks;
    // Whether a failed call has asked for a look since the last one: the
    // poll finds the same dead handle on every pass until then, and only the
    // first of them counts as a notice.
    bool goneReported;
    // From a wake until its second write.
    bool waking;
} deviceWatch = {};

void ScheduleLook(HWND window) {
    DWORD now = GetTickCount();
    if (!deviceWatch.lookPending) {
        deviceWatch.lookPending = true;
        deviceWatch.firstNotice = now;
    }
    // Set again, the timer starts over: a burst gives one look.
    SetTimer(window, DEVICE_SETTLE_TIMER, DeviceLookDelay(now - deviceWatch.firstNotice), nullptr);
}

bool AnyLockNotHeld() {
    for (int device = 0; device < deviceCount; ++device) {
        const DeviceLock& lock = DeviceLockTable[device];
        if ((lock.flags & LOCK_ACTIVE) && IsConnected(lock) && !HasOpenMixer(lock))
            return true;
    }
    return false;
}

void Look(HWND window) {
    KillTimer(window, DEVICE_SETTLE_TIMER);
    deviceWatch.lookPending = false;
    deviceWatch.goneReported = false;
    DeviceLook look = RescanCaptureDevices();
    deviceWatch.unsettledLooks = look == DEVICES_UNSETTLED ? deviceWatch.unsettledLooks + 1 : 0;
    if (look == DEVICES_UNSETTLED && deviceWatch.unsettledLooks < MAX_UNSETTLED_LOOKS)
        ScheduleLook(window);
    if (AnyLockNotHeld())
        SetTimer(window, DEVICE_RETRY_TIMER, DEVICE_RETRY_MS, nullptr);
    if (look == DEVICES_UNCHANGED)
        return;
    RepaintLockTabs();
    RefreshTrayState();
    ShowSelectedLockPage();
    RefreshNewLockDialog();
}

// A look now, and the second one a few seconds later.
void LookAndRecheck(HWND window) {
    Look(window);
    SetTimer(window, DEVICE_RECHECK_TIMER, DEVICE_RECHECK_MS, nullptr);
}

} // namespace

UINT DeviceLookDelay(DWORD sinceFirst) {
    if (sinceFirst >= DEVICE_LOOK_DEADLINE_MS)
        return USER_TIMER_MINIMUM;
    DWORD left = DEVICE_LOOK_DEADLINE_MS - sinceFirst;
    if (left > DEVICE_SETTLE_MS)
        return DEVICE_SETTLE_MS;
    return left > USER_TIMER_MINIMUM ? left : USER_TIMER_MINIMUM;
}

MessageResult OnDeviceChange(HWND window, WPARAM event) {
    if (event == DBT_DEVNODES_CHANGED || event == DBT_DEVICEARRIVAL ||
        event == DBT_DEVICEREMOVECOMPLETE) {
        deviceWatch.unsettledLooks = 0;
        ScheduleLook(window);
    }
    return PASS_ON;
}

void StartDeviceWatch(HWND window) {
    deviceWatch.window = window;
    // A wake of an earlier window ended with that window's timers.
    deviceWatch.waking = false;
}

void StopDeviceWatch() {
    deviceWatch.window = nullptr;
}

// The device may have gone and come back between two notices, or with none:
// the look is the full one.
void LookForGoneDevice() {
    if (!deviceWatch.window || deviceWatch.goneReported)
        return;
    deviceWatch.goneReported = true;
    ScheduleLook(deviceWatch.window);
}

MessageResult OnPowerBroadcast(HWND window, WPARAM event) {
    if (event == PBT_APMSUSPEND) {
        KillTimer(window, DEVICE_WAKE_TIMER);
        deviceWatch.waking = false;
    } else if ((event == PBT_APMRESUMEAUTOMATIC || event == PBT_APMRESUMESUSPEND) &&
               !deviceWatch.waking) {
        // Handles may not survive a sleep, and drivers reset the levels
        // without a notice: the look reopens what died, then every lock
        // writes its values again.
        deviceWatch.waking = SetTimer(window, DEVICE_WAKE_TIMER, WAKE_REWRITE_MS, nullptr) != 0;
        LookAndRecheck(window);
        WriteHeldLocks();
    }
    return PASS_ON;
}

void OnDeviceSettleTimer(HWND window) {
    LookAndRecheck(window);
}

void OnDeviceRecheckTimer(HWND window) {
    KillTimer(window, DEVICE_RECHECK_TIMER);
    Look(window);
}

void OnDeviceRetryTimer(HWND window) {
    KillTimer(window, DEVICE_RETRY_TIMER);
    Look(window);
}

// What the drivers reset once the wake's first write was done.
void OnDeviceWakeTimer(HWND window) {
    KillTimer(window, DEVICE_WAKE_TIMER);
    deviceWatch.waking = false;
    WriteHeldLocks();
}

void LookBeforeLocking(HWND window) {
    if (deviceWatch.lookPending)
        LookAndRecheck(window);
}

void LookAfterLocking(HWND window, LPARAM device) {
    if (!IsDeviceIndex(device))
        return;
    const DeviceLock& lock = DeviceLockTable[device];
    if ((lock.flags & LOCK_ACTIVE) && IsConnected(lock) && !HasOpenMixer(lock))
        LookAndRecheck(window);
}
