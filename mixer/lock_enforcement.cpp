#include "mixer/lock_enforcement.h"

#include "core/device_lock.h"
#include "core/diag.h"
#include "mixer/device_mixer.h"
#include "mixer/lock_rules.h"

namespace {

// What the window side gave the enforcement; none of it until then.
struct {
    const LockPageView* pageView;       // shows the selected lock's page
    const LockActionWatch* actionWatch; // hears what the locks do
} lockEnforcement = {};

void Tell(void (*LockActionWatch::*told)(const UndoneChange&), int device, bool mute, DWORD found,
          LONG held) {
    if (lockEnforcement.actionWatch)
        (lockEnforcement.actionWatch->*told)({device, mute, found, held});
}

// What the window shows of a lock beside its settings; it hears when this
// changes.
unsigned LookOf(const DeviceLock& lock) {
    return lock.reading.volume.refuses << 3 | lock.reading.mute.refuses << 2 |
           lock.reading.mute.known << 1 | (lock.reading.mute.value != 0);
}

void TellIfChanged(int device, const DeviceLock& lock, unsigned look) {
    if (lockEnforcement.actionWatch && LookOf(lock) != look)
        lockEnforcement.actionWatch->changed(device);
}

bool IsShown(int device) {
    return lockEnforcement.pageView && device == lockEnforcement.pageView->selectedDevice();
}

ControlReading& ReadingOf(DeviceLock& lock, bool mute) {
    return mute ? lock.reading.mute : lock.reading.volume;
}

// Reads a control and keeps what it read. A device that reads the held
// value refuses it no more.
ControlCall ReadControl(DeviceLock& lock, bool mute, DWORD* value) {
    ControlCall call =
        ReadControlValue(lock, mute ? lock.muteControlId : lock.volumeControlId, value);
    ControlReading& reading = ReadingOf(lock, mute);
    reading.known = call == CALL_DONE;
    if (reading.known) {
        reading.value = *value;
        reading.refuses = reading.refuses && !ReadsHeld(lock, mute, *value);
    }
    return call;
}

// Whether a device whose volume stayed at `level` when the held volume was
// written is on its nearest step already: moved one step away from the held
// level it comes back there when the held level is written again. Leaves
// the device's reading at what it reads last. False for a device that moves
// for no write, or when a call fails.
bool IsOnNearestStep(DeviceLock& lock, DWORD level) {
    DWORD tried = level;
    DWORD moved = level;
    for (DWORD distance = FIRST_STEP_PROBE; moved == level; distance *= 2) {
        DWORD away = LevelAwayFromHeld(level, lock.lockedVolume, distance);
        // The range has ended: the device moved for no level.
        if (away == tried)
            return false;
        tried = away;
        if (SetControlValue(lock, lock.volumeControlId, away) != CALL_DONE ||
            ReadControlValue(lock, lock.volumeControlId, &moved) != CALL_DONE)
            return false;
    }
    DWORD back = 0;
    return SetControlValue(lock, lock.volumeControlId, static_cast<DWORD>(lock.lockedVolume)) ==
               CALL_DONE &&
           ReadControl(lock, false, &back) == CALL_DONE && back == level;
}

// Writes a control's held value (as `value`) and reads the device back. An
// outside change counts as undone only when the device then reads the held
// value, or moved to the nearest it takes; a write whose call fails, or
// after which the device reads what it read before, is refused. Nothing is
// judged of a device that has gone, or that could not be read.
void WriteHeld(int device, DeviceLock& lock, bool mute, DWORD value, bool outside) {
    if (!lock.mixer)
        return;
    ControlReading& reading = ReadingOf(lock, mute);
    ControlReading was = reading;
    ControlCall wrote =
        SetControlValue(lock, mute ? lock.muteControlId : lock.volumeControlId, value);
    DWORD after = 0;
    bool judged = ReadControl(lock, mute, &after) == CALL_DONE && was.known && wrote == CALL_DONE;
    if (wrote == CALL_DEVICE_GONE)
        return;
    bool took = judged && ReadsHeld(lock, mute, after);
    // Kestrune's own first write of a run that leaves a volume where it
    // was: the device may be on its nearest step already (at a start, or
    // after a move of the held volume within one step). After another
    // program's change it cannot be: that change moved it off the step.
    if (judged && !took && !mute && !outside && after == was.value && !reading.refuses &&
        IsOnNearestStep(lock, after)) {
        lock.reading.nearestLevel = after;
        lock.reading.nearestFor = lock.lockedVolume;
        took = true;
    }
    if (judged && !took && !mute && IsNearestLevel(was.value, after, lock.lockedVolume)) {
        // Another program may have set that level between the write and the
        // read: the device's own nearest level is where the held level,
        // written once more, lands again. The device moved for the write, so
        // it does not refuse; one that is still moving is being changed
        // again, and the notice of that brings the next look.
        DWORD again = 0;
        reading.refuses = false;
        if (SetControlValue(lock, lock.volumeControlId, value) != CALL_DONE ||
            ReadControl(lock, false, &again) != CALL_DONE ||
            (again != after && !ReadsHeld(lock, false, again)))
            return;
        if (again == after) {
            lock.reading.nearestLevel = after;
            lock.reading.nearestFor = lock.lockedVolume;
        }
        took = true;
        after = again;
    }
    if (took && outside)
        Tell(&LockActionWatch::undone, device, mute, was.value, static_cast<LONG>(after));
    if (took || (!judged && wrote == CALL_DONE)) {
        reading.refuses = false;
        return;
    }
    lock.reading.retriedAt = GetTickCount();
    if (!reading.refuses)
        Tell(&LockActionWatch::refused, device, mute, reading.value, static_cast<LONG>(value));
    reading.refuses = true;
}

// Reads a control on a notice of it (noticed), or in the poll, and holds
// it; a control whose lock is off is followed by the page and, for the mute,
// by the held state. The poll looks at a mute that differs from the held
// state, and at a volume only to retry a refusal. A device that refuses is
// written again only when the retry is due. A failed read counts as 0 for
// the lock, but is never followed: the held state would be lost.
ControlCall LookAt(int device, DeviceLock& lock, bool mute, bool noticed, bool due) {
    ControlReading was = ReadingOf(lock, mute);
    DWORD value = 0;
    ControlCall call = ReadControl(lock, mute, &value);
    bool read = call == CALL_DONE;
    bool held = ReadsHeld(lock, mute, value);
    if (lock.flags & (mute ? LOCK_MUTE : LOCK_VOLUME)) {
        if (!held && (due || !ReadingOf(lock, mute).refuses))
            WriteHeld(device, lock, mute,
                      static_cast<DWORD>(mute ? lock.lockedMute : lock.lockedVolume),
                      IsOutsideChange(was, read, value, noticed));
        // The page of a held volume is not touched either way.
        if (!held || !mute)
            return call;
    }
    if (!read || !(noticed || !held))
        return call;
    if (mute)
        lock.lockedMute = static_cast<LONG>(value);
    if (IsShown(device)) {
        if (mute)
            lockEnforcement.pageView->showMuted(value);
        else
            lockEnforcement.pageView->showVolume(DeviceLevelToPercent(value));
    }
    return call;
}

} // namespace

void SetLockPageView(const LockPageView* view) {
    lockEnforcement.pageView = view;
}

void SetLockActionWatch(const LockActionWatch* watch) {
    lockEnforcement.actionWatch = watch;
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
        HoldNow(lock, false, static_cast<DWORD>(lock.lockedVolume));
}

void HoldNow(DeviceLock& lock, bool mute, DWORD value) {
    int device = static_cast<int>(&lock - DeviceLockTable);
    unsigned look = LookOf(lock);
    DWORD before = 0;
    ReadControl(lock, mute, &before);
    WriteHeld(device, lock, mute, value, false);
    TellIfChanged(device, lock, look);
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
        HoldNow(lock, false, static_cast<DWORD>(lock.lockedVolume));
    if (lock.flags & LOCK_MUTE)
        HoldNow(lock, true, static_cast<DWORD>(lock.lockedMute));
}

} // namespace

MMRESULT HoldArrivedLock(DeviceLock& lock) {
    if (!(lock.flags & LOCK_ACTIVE) || !IsConnected(lock))
        return MMSYSERR_NOERROR;
    CloseDeviceMixer(lock);
    // Ids are positions: a device that came or went since the look read
    // them shifts them, and the id would open another device, which another
    // lock may hold. Taken as gone, so that the look is made again.
    if (!DeviceIdStillNames(static_cast<int>(&lock - DeviceLockTable)))
        return MMSYSERR_BADDEVICEID;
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
        if ((lock.flags & LOCK_ACTIVE) && HasOpenMixer(lock))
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
    unsigned look = LookOf(lock);

    // The volume ID is tested first: when both IDs are equal, a change counts
    // as a volume change only.
    if (controlId == lock.volumeControlId) {
        DiagText("Volume state changed!");
        DiagEndLine();
        LookAt(device, lock, false, true, false);
    } else if (controlId == lock.muteControlId) {
        DiagText("Mute state changed!");
        DiagEndLine();
        LookAt(device, lock, true, true, false);
    }
    TellIfChanged(device, lock, look);
    return true;
}

bool PollMuteLocks() {
    bool deviceGone = false;
    for (int device = 0; device < deviceCount; ++device) {
        DeviceLock& lock = DeviceLockTable[device];
        if (!(lock.flags & LOCK_ACTIVE))
            continue;
        unsigned look = LookOf(lock);
        // Due once for both controls: a lock that refuses is retried at most
        // once a REFUSAL_RETRY_MS.
        bool due = GetTickCount() - lock.reading.retriedAt >= REFUSAL_RETRY_MS;
        deviceGone = LookAt(device, lock, true, false, due) == CALL_DEVICE_GONE || deviceGone;
        // The volume is read only on its notices, and to retry a refusal.
        if (due && Refuses(lock, false))
            LookAt(device, lock, false, false, true);
        TellIfChanged(device, lock, look);
    }
    return deviceGone;
}

int ActiveLockCount() {
    int active = 0;
    for (int device = 0; device < deviceCount; ++device)
        active += (DeviceLockTable[device].flags & LOCK_ACTIVE) != 0;
    return active;
}
