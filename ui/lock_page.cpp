#include "ui/lock_page.h"

#include <commctrl.h>

#include "core/controls.h"
#include "core/device_lock.h"
#include "core/handles.h"
#include "core/page.h"
#include "mixer/device_mixer.h"

namespace {

const int MIN_PERCENT = 0;
const int MAX_PERCENT = 100;

void ShowVolumeText(int percent) {
    char text[16];
    wsprintfA(text, "%d", percent);
    SetWindowTextA(controlWindows[IDC_VOLVALUE], text);
}

bool IsChecked(int id) {
    return SendMessageA(controlWindows[id], BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void SetFlag(DeviceLock& lock, DWORD flag, bool on) {
    if (on)
        lock.flags |= flag;
    else
        lock.flags &= ~flag;
}

} // namespace

int SelectedDeviceIndex() {
    int selected = static_cast<int>(SendMessageA(controlWindows[IDC_TABS], TCM_GETCURSEL, 0, 0));
    tabItem.mask = TCIF_PARAM;
    // A failed read (no selection, no tab control) leaves -1: no lock tab.
    tabItem.lParam = -1;
    SendMessageA(controlWindows[IDC_TABS], TCM_GETITEMA, selected,
                 reinterpret_cast<LPARAM>(&tabItem));
    return static_cast<int>(tabItem.lParam);
}

bool IsDeviceIndex(LPARAM value) {
    return value >= 0 && value < deviceCount;
}

DeviceLock* SelectedLock() {
    int device = SelectedDeviceIndex();
    return IsDeviceIndex(device) ? &DeviceLockTable[device] : nullptr;
}

void ShowPageVolume(int percent) {
    SendMessageA(controlWindows[IDC_VOLSLIDER], TBM_SETPOS, TRUE, percent);
    ShowVolumeText(percent);
}

void ShowPageMuted(unsigned long mute) {
    SendMessageA(controlWindows[IDC_MUTED], BM_SETCHECK, mute ? BST_CHECKED : BST_UNCHECKED, 0);
}

void EnableVolumeControls(bool enable) {
    EnableWindow(controlWindows[IDC_VOLSLIDER], enable);
    EnableWindow(controlWindows[IDC_VOLLABEL], enable);
    EnableWindow(controlWindows[IDC_VOLVALUE], enable);
}

void EnableMutedBox(bool enable) {
    EnableWindow(controlWindows[IDC_MUTED], enable);
}

int SteppedPercent(int percent, int scrollCode, int thumb, int pageSize) {
    switch (scrollCode) {
    case TB_LINEUP:
        return percent > MIN_PERCENT ? percent - 1 : percent;
    case TB_LINEDOWN:
        return percent < MAX_PERCENT ? percent + 1 : percent;
    case TB_PAGEUP:
        return percent - pageSize < MIN_PERCENT ? MIN_PERCENT : percent - pageSize;
    case TB_PAGEDOWN:
        return percent + pageSize > MAX_PERCENT ? MAX_PERCENT : percent + pageSize;
    case TB_THUMBPOSITION:
    case TB_THUMBTRACK:
        if (thumb < MIN_PERCENT)
            return MIN_PERCENT;
        return thumb > MAX_PERCENT ? MAX_PERCENT : thumb;
    case TB_TOP:
        return MIN_PERCENT;
    case TB_BOTTOM:
        return MAX_PERCENT;
    default:
        return percent;
    }
}

bool OnVolumeSlider(WPARAM wParam, HWND from) {
    HWND slider = controlWindows[IDC_VOLSLIDER];
    // The scroll arrows of an overflowing tab strip scroll too.
    if (!slider || from != slider)
        return false;
    int code = LOWORD(wParam);
    // Every slider action ends with this; the steps before it wrote already.
    if (code == TB_ENDTRACK)
        return true;
    DeviceLock* lock = SelectedLock();
    if (!lock)
        return false;

    // The slider has moved itself already; the held value is the reference.
    int pageSize = static_cast<int>(SendMessageA(slider, TBM_GETPAGESIZE, 0, 0));
    int percent =
        SteppedPercent(LevelToPercent(lock->lockedVolume), code, HIWORD(wParam), pageSize);
    lock->lockedVolume = PercentToLevel(percent);
    ShowVolumeText(percent);
    SetControlValue(*lock, lock->volumeControlId, static_cast<DWORD>(lock->lockedVolume));
    return false;
}

void OnVolumeLockClicked() {
    DeviceLock* lock = SelectedLock();
    if (!lock)
        return;
    // Nothing is written: the lock holds lockedVolume from the next change on.
    bool on = IsChecked(IDC_VOLLOCK);
    SetFlag(*lock, LOCK_VOLUME, on);
    EnableVolumeControls(on);
}

void OnMuteLockClicked() {
    DeviceLock* lock = SelectedLock();
    if (!lock)
        return;
    bool on = IsChecked(IDC_MUTELOCK);
    SetFlag(*lock, LOCK_MUTE, on);
    EnableMutedBox(on);
}

void OnMutedClicked() {
    DeviceLock* lock = SelectedLock();
    if (!lock)
        return;
    // The table holds -1 for muted; the device is given 1.
    DWORD muted = IsChecked(IDC_MUTED) ? 1 : 0;
    lock->lockedMute = muted ? -1 : 0;
    SetControlValue(*lock, lock->muteControlId, muted);
}
