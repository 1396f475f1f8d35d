#include "ui/lock_page.h"

#include <commctrl.h>

#include "core/device_lock.h"
#include "core/version.h"
#include "mixer/device_mixer.h"
#include "mixer/lock_enforcement.h"
#include "mixer/lock_rules.h"
#include "tray/lock_notice.h"
#include "ui/controls.h"

namespace {

const char WELCOME_TEXT[] =
    "Welcome to " KESTRUNE_PRODUCT " V" KESTRUNE_VERSION "!\r\n\r\n"
    "You don't currently have any device locks configured.\r\n"
    "Click on the '+' tab to select a new device to configure.\r\n\r\n" KESTRUNE_COPYRIGHT;

// Two short lines, to fit beside the credit label.
const char NOT_CONNECTED_TEXT[] = "Device not connected: the lock\nholds again when it is back.";
const char NOT_ANSWERING_TEXT[] = "Device does not answer yet: the\nlock holds once it does.";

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

// The slider and both volume labels are usable exactly while the volume lock
// is on; "Device Muted:" exactly while the mute lock is on.
void EnableVolumeControls(bool enable) {
    EnableWindow(controlWindows[IDC_VOLSLIDER], enable);
    EnableWindow(controlWindows[IDC_VOLLABEL], enable);
    EnableWindow(controlWindows[IDC_VOLVALUE], enable);
}

void EnableMutedBox(bool enable) {
    EnableWindow(controlWindows[IDC_MUTED], enable);
}

} // namespace

void ShowLockPage(DeviceLock& lock) {
    ShowWindow(controlWindows[IDC_WELCOME], SW_HIDE);
    ShowWindow(controlWindows[IDC_VOLGROUP], SW_SHOW);
    ShowWindow(controlWindows[IDC_MUTEGROUP], SW_SHOW);

    // A device that is not connected, or did not open, cannot be read: its
    // page shows what the lock holds, and its note says that it waits.
    bool readable = HasOpenMixer(lock);

    // A lock that is off shows the device's own value, greyed out.
    bool volumeLocked = (lock.flags & LOCK_VOLUME) != 0;
    int percent = volumeLocked || !readable
                      ? LevelToPercent(lock.lockedVolume)
                      : DeviceLevelToPercent(GetControlValue(lock, lock.volumeControlId));
    EnableVolumeControls(volumeLocked);
    ShowPageVolume(percent);
    SendMessageA(controlWindows[IDC_VOLLOCK], BM_SETCHECK,
                 volumeLocked ? BST_CHECKED : BST_UNCHECKED, 0);

    bool muteLocked = (lock.flags & LOCK_MUTE) != 0;
    unsigned long mute = muteLocked || !readable ? static_cast<unsigned long>(lock.lockedMute)
                                                 : GetControlValue(lock, lock.muteControlId);
    EnableMutedBox(muteLocked);
    ShowPageMuted(mute);
    SendMessageA(controlWindows[IDC_MUTELOCK], BM_SETCHECK,
                 muteLocked ? BST_CHECKED : BST_UNCHECKED, 0);

    ShowPageNote(lock);
}

void ShowPageNote(const DeviceLock& lock) {
    char text[REFUSAL_TEXT_SIZE];
    bool mute = Refuses(lock, true);
    const char* note = text;
    if (!IsConnected(lock))
        note = NOT_CONNECTED_TEXT;
    else if (!lock.mixer)
        note = NOT_ANSWERING_TEXT;
    else if (mute || Refuses(lock, false))
        FormatRefusal("The device", mute, ReadingOf(lock, mute).value, true, text);
    else
        note = nullptr;
    if (note)
        SetWindowTextA(controlWindows[IDC_NOTCONNECTED], note);
    ShowWindow(controlWindows[IDC_NOTCONNECTED], note ? SW_SHOW : SW_HIDE);
    // The tally shares its place with the note: one of the two shows.
    ShowPageUndone(lock);
    ShowWindow(controlWindows[IDC_UNDONE], note ? SW_HIDE : SW_SHOW);
}

void ShowWelcomePage() {
    SetWindowTextA(controlWindows[IDC_WELCOME], WELCOME_TEXT);
    ShowWindow(controlWindows[IDC_WELCOME], SW_SHOW);
    ShowWindow(controlWindows[IDC_NOTCONNECTED], SW_HIDE);
    ShowWindow(controlWindows[IDC_UNDONE], SW_HIDE);
    ShowWindow(controlWindows[IDC_VOLGROUP], SW_HIDE);
    ShowWindow(controlWindows[IDC_MUTEGROUP], SW_HIDE);
}

void ShowPageVolume(int percent) {
    SendMessageA(controlWindows[IDC_VOLSLIDER], TBM_SETPOS, TRUE, percent);
    ShowVolumeText(percent);
}

void ShowPageMuted(unsigned long mute) {
    SendMessageA(controlWindows[IDC_MUTED], BM_SETCHECK, mute ? BST_CHECKED : BST_UNCHECKED, 0);
}

void ShowPageUndone(const DeviceLock& lock) {
    const UndoneTally& tally = lock.undone;
    char text[UNDONE_LINE_SIZE];
    FormatUndoneLine(tally.count, tally.last, tally.fight, text);
    SetWindowTextA(controlWindows[IDC_UNDONE], text);
}

void FormatUndoneLine(unsigned count, const SYSTEMTIME& last, bool fight,
                      char text[UNDONE_LINE_SIZE]) {
    if (count == 0) {
        lstrcpyA(text, "Undone: none yet");
        return;
    }
    wsprintfA(text, "Undone: %u %s, last at %02u:%02u:%02u%s", count,
              count == 1 ? "change" : "changes", last.wHour, last.wMinute, last.wSecond,
              fight ? "; something keeps changing it" : "");
}

int SteppedPercent(int percent, int scrollCode, int thumb, int pageSize) {
    switch (scrollCode) {
    case TB_LINEUP: return percent > MIN_PERCENT ? percent - 1 : percent;
    case TB_LINEDOWN: return percent < MAX_PERCENT ? percent + 1 : percent;
    case TB_PAGEUP: return percent - pageSize < MIN_PERCENT ? MIN_PERCENT : percent - pageSize;
    case TB_PAGEDOWN: return percent + pageSize > MAX_PERCENT ? MAX_PERCENT : percent + pageSize;
    case TB_THUMBPOSITION:
    case TB_THUMBTRACK: return ClampPercent(thumb);
    case TB_TOP: return MIN_PERCENT;
    case TB_BOTTOM: return MAX_PERCENT;
    default: return percent;
    }
}

MessageResult OnVolumeSlider(DeviceLock* lock, int code, int thumb, HWND from) {
    HWND slider = controlWindows[IDC_VOLSLIDER];
    // The scroll arrows of an overflowing tab strip scroll too.
    if (!slider || from != slider)
        return PASS_ON;
    // Every slider action ends with this; the steps before it wrote already.
    if (code == TB_ENDTRACK)
        return ANSWER_ZERO;
    if (!lock)
        return PASS_ON;

    // The slider has moved itself already; the held value is the reference.
    int pageSize = static_cast<int>(SendMessageA(slider, TBM_GETPAGESIZE, 0, 0));
    int percent = SteppedPercent(LevelToPercent(lock->lockedVolume), code, thumb, pageSize);
    lock->lockedVolume = PercentToLevel(percent);
    ShowVolumeText(percent);
    HoldNow(*lock, false, static_cast<DWORD>(lock->lockedVolume));
    return PASS_ON;
}

void OnVolumeLockClicked(DeviceLock* lock) {
    if (!lock)
        return;
    // Nothing is written: the lock holds lockedVolume from the next change on.
    bool on = IsChecked(IDC_VOLLOCK);
    SetFlag(*lock, LOCK_VOLUME, on);
    EnableVolumeControls(on);
}

void OnMuteLockClicked(DeviceLock* lock) {
    if (!lock)
        return;
    bool on = IsChecked(IDC_MUTELOCK);
    SetFlag(*lock, LOCK_MUTE, on);
    EnableMutedBox(on);
}

void OnMutedClicked(DeviceLock* lock) {
    if (!lock)
        return;
    DWORD muted = IsChecked(IDC_MUTED) ? 1 : 0;
    lock->lockedMute = muted ? LOCKED_MUTED : 0;
    HoldNow(*lock, true, muted);
}
