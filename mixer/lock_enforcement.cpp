#include "mixer/lock_enforcement.h"

#include "core/device_lock.h"
#include "core/diag.h"
#include "mixer/capture_devices.h"
#include "mixer/device_mixer.h"
#include "mixer/lock_rules.h"

namespace {

// What shows the selected lock's page; none while nothing is shown.
struct {
    const LockPageView* view;
} lockPage = {};

struct {
    const LockActionWatch* watch;
} lockActions = {};

// Only a value that was read counts: a failed read is no change of anyone's.
void TellUndone(int device, bool mute, DWORD found, LONG held) {
    if (lockActions.watch)
        lockActions.watch->undone({device, mute, found, held});
}

bool IsShown(int device) {
    return lockPage.view && device == lockPage.view->selectedDevice();
}

void OnVolumeChange(int device, DeviceLock& lock) {
    DWORD level = 0;
    bool read = ReadControlValue(lock, lock.volumeControlId, &level) == CALL_DONE;
    if (lock.flags & LOCK_VOLUME) {
        if (VolumeDiffersFromLock(level, lock.lockedVolume)) {
            SetControlValue(lock, lock.volumeControlId, static_cast<DWORD>(lock.lockedVolume));
            if (read)
                TellUndone(device, false, level, lock.lockedVolume);
        }
    } else if (IsShown(device)) {
        // The page follows the device; the held volume stays as it was.
        lockPage.view->showVolume(DeviceLevelToPercent(level));
    }
}

// Shared by the notification and the poll: restore the held state, or with
// the lock off take the device's state over. A failed read counts as "not
// muted" for the lock, but is never taken over: the held state would be lost.
void HoldOrFollowMute(int device, DeviceLock& lock, DWORD mute, bool read) {
    if ((lock.flags & LOCK_MUTE) && MuteStateDiffers(mute, lock.lockedMute)) {
        SetControlValue(lock, lock.muteControlId, static_cast<DWORD>(lock.lockedMute));
        if (read)
            TellUndone(device, true, mute, lock.lockedMute);
        return;
    }
    if (!read)
        return;
    lock.lockedMute = static_cast<LONG>(mute);
    if (IsShown(device))
        lockPage.view->showMuted(mute);
}

} // namespace

void SetLockPageView(const LockPageView* view) {
    lockPage.view = view;
}

void SetLockActionWatch(const LockActionWatch* watch) {
    lockActions.watch = watch;
}

void ActivateLock(int device) {
    DeviceLock& lock = DeviceLockTable[device];
    lock.flags |= LOCK_ACTIVE;
    // Ids are positions: one that no longer names this device (ids shifted
    // since the last look) would open another. The lock then waits for the
    // look, which opens the device it finds for it.
    if (!IsConnected(lock) || !DeviceIdStillNames(device))
        return;
    // A lock loaded as waiting may have been opened by a look already, before
    // its tab came: it keeps that handle.
    if (!lock.mixer) {
        // A lock made anew tells of its failed open, whatever failed before;
        // only the retries that follow keep quiet about the same failure.
        lock.readFailure = MMSYSERR_NOERROR;
        OpenDeviceMixer(lock.waveInId, lock);
    }
    // The mute switch is left to the poll pass after this batch of messages.
    if (lock.flags & LOCK_VOLUME)
        SetControlValue(lock, lock.volumeControlId, static_cast<DWORD>(lock.lockedVolume));
}

void DeactivateLock(int device) {
    DeviceLock& lock = DeviceLockTable[device];
    lock.flags &= ~LOCK_ACTIVE;
    CloseDeviceMixer(lock);
}

namespace {

// Both held values to the device, whatever it shows now.
void WriteHeldState(DeviceLock& lock) {
    if (lock.flags & LOCK_VOLUME)
        SetControlValue(lock, lock.volumeControlId, static_cast<DWORD>(lock.lockedVolume));
    if (lock.flags & LOCK_MUTE)
        SetControlValue(lock, lock.muteControlId, static_cast<DWORD>(lock.lockedMute));
}

} // namespace

MMRESULT HoldArrivedLock(DeviceLock& lock) {
    if (!(lock.flags & LOCK_ACTIVE) || !IsConnected(lock))
        return MMSYSERR_NOERROR;
    CloseDeviceMixer(lock);
    MMRESULT opened = OpenDeviceMixer(lock.waveInId, lock);
    if (opened != MMSYSERR_NOERROR)
        return opened;
    // Connecting is when the system and other programs reset the level:
    // both held values go to the device at once, not at the next change.
    WriteHeldState(lock);
    return MMSYSERR_NOERROR;
}

void WriteHeldLocks() {
    for (int device = 0; device < deviceCount; ++device) {
        DeviceLock& lock = DeviceLockTable[device];
        if ((lock.flags & LOCK_ACTIVE) && IsHeld(lock))
            WriteHeldState(lock);
    }
}

void ReleaseDepartedLock(DeviceLock& lock) {
    CloseDeviceMixer(lock);
}

bool OnMixerControlChange(HMIXER mixer, DWORD controlId) {
    DiagText("Line state changed: ");
    DiagSigned(static_cast<LONG>(controlId));
    DiagEndLine();

    // Every lock without an open mixer holds a null handle: a null handle
    // names no lock.
    if (!mixer)
        return false;
    int device = 0;
    while (device < deviceCount && DeviceLockTable[device].mixer != mixer)
        ++device;
    if (device == deviceCount)
        return false;
    DeviceLock& lock = DeviceLockTable[device];

    // The volume ID is tested first: when both IDs are equal, a change counts
    // as a volume change only.
    if (controlId == lock.volumeControlId) {
        DiagText("Volume state changed!");
        DiagEndLine();
        OnVolumeChange(device, lock);
    } else if (controlId == lock.muteControlId) {
        DiagText("Mute state changed!");
        DiagEndLine();
        DWORD mute = 0;
        bool read = ReadControlValue(lock, lock.muteControlId, &mute) == CALL_DONE;
        HoldOrFollowMute(device, lock, mute, read);
    }
    return true;
}

bool PollMuteLocks() {
    bool deviceGone = false;
    for (int device = 0; device < deviceCount; ++device) {
        DeviceLock& lock = DeviceLockTable[device];
        if (!(lock.flags & LOCK_ACTIVE))
            continue;
        DWORD mute = 0;
        ControlCall read = ReadControlValue(lock, lock.muteControlId, &mute);
        deviceGone = deviceGone || read == CALL_DEVICE_GONE;
        if (MuteStateDiffers(mute, lock.lockedMute))
            HoldOrFollowMute(device, lock, mute, read == CALL_DONE);
    }
    return deviceGone;
}

int ActiveLockCount() {
    int active = 0;
    for (int device = 0; device < deviceCount; ++device)
        active += (DeviceLockTable[device].flags & LOCK_ACTIVE) != 0;
    return active;
}
