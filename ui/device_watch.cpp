#include "ui/device_watch.h"

#include <dbt.h>

#include "mixer/capture_devices.h"
#include "ui/lock_page.h"
#include "ui/lock_tabs.h"
#include "ui/new_lock_dialog.h"
#include "ui/tray_icon.h"

namespace {

// A device whose line keeps failing as a gone one does must not keep the
// watch looking.
const int MAX_UNSETTLED_LOOKS = 10;

struct {
    // Whether the look to come follows a notice of the system's. Only then
    // is a connected lock's handle tested: a device unplugged and plugged in
    // again between two looks keeps its name and its place, but not its
    // handle. A hint from a failed call alone must not reopen a device that
    // merely fails.
    bool systemNotice;
    // Looks in a row that found the set changing under them.
    int unsettledLooks;
} deviceWatch = {};

void ScheduleLook(HWND window, bool fromSystem) {
    deviceWatch.systemNotice = deviceWatch.systemNotice || fromSystem;
    // Set again, the timer starts over: a burst gives one look.
    SetTimer(window, DEVICE_SETTLE_TIMER, DEVICE_SETTLE_MS, nullptr);
}

void Look(HWND window, bool checkHandles) {
    DeviceLook look = RescanCaptureDevices(checkHandles);
    deviceWatch.unsettledLooks = look == DEVICES_UNSETTLED ? deviceWatch.unsettledLooks + 1 : 0;
    if (look == DEVICES_UNSETTLED && deviceWatch.unsettledLooks < MAX_UNSETTLED_LOOKS)
        ScheduleLook(window, checkHandles);
    if (look == DEVICES_UNCHANGED)
        return;
    RepaintLockTabs();
    RefreshTrayState();
    DeviceLock* shown = SelectedLock();
    if (shown)
        ShowLockPage(*shown);
    RefreshNewLockDialog();
}

} // namespace

MessageResult OnDeviceChange(HWND window, WPARAM event) {
    if (event == DBT_DEVNODES_CHANGED || event == DBT_DEVICEARRIVAL ||
        event == DBT_DEVICEREMOVECOMPLETE) {
        deviceWatch.unsettledLooks = 0;
        ScheduleLook(window, true);
    }
    return PASS_ON;
}

MessageResult OnCheckDevices(HWND window) {
    ScheduleLook(window, false);
    return ANSWER_ZERO;
}

void OnDeviceTimer(HWND window, UINT_PTR timer) {
    if (timer == DEVICE_SETTLE_TIMER) {
        KillTimer(window, DEVICE_SETTLE_TIMER);
        bool fromSystem = deviceWatch.systemNotice;
        deviceWatch.systemNotice = false;
        Look(window, fromSystem);
        if (fromSystem)
            SetTimer(window, DEVICE_RECHECK_TIMER, DEVICE_RECHECK_MS, nullptr);
    } else if (timer == DEVICE_RECHECK_TIMER) {
        KillTimer(window, DEVICE_RECHECK_TIMER);
        Look(window, true);
    }
}
