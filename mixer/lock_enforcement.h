// Holding the locked devices' volume and mute switch.
#pragma once

#include <windows.h>

#include "core/device_lock.h"

// What the enforcement shows on the page of the selected lock, as the window
// side gives it at start: the mixer side does not reach up to the window.
// Until it is given, nothing is shown.
struct LockPageView {
    int (*selectedDevice)(); // the selected lock tab's record, or -1
    void (*showVolume)(int percent);
    void (*showMuted)(unsigned long mute); // "Device Muted:" checked when not 0
};
void SetLockPageView(const LockPageView* view);

// A change made from outside that a lock has just undone, or a held value
// that its device has just refused.
struct UndoneChange {
    int device;
    bool mute;   // the mute switch; else the volume
    DWORD found; // what the device had been changed to, or stays at: a level or a mute value
    LONG held;   // what the device reads now it is set back, or the held value it refused
};
// Who hears what the locks do, as the window side gives it at start; nobody
// until then. A change is told only when the device took the write that
// undid it; a refusal once, at the start of a run of refusals of one
// control; `changed` whenever what the window shows of a lock may have
// changed (what its device reads of the held values, whether it refuses).
struct LockActionWatch {
    void (*undone)(const UndoneChange& change);
    void (*refused)(const UndoneChange& refusal);
    void (*changed)(int device);
};
void SetLockActionWatch(const LockActionWatch* watch);

// A device that refuses a held value is written again at most this often,
// by the poll, so that a device that comes round is held again.
const DWORD REFUSAL_RETRY_MS = 1000;

// Starts the lock of a device whose tab has just been added: marks it active,
// opens its mixer and applies the held volume. A lock whose device is not
// connected, or whose id may name another device now, only becomes active:
// it waits for the next look at the device set.
void ActivateLock(int device);

// Ends the lock of a device whose tab was closed: only the active mark goes,
// and its mixer is closed. A later lock of the device resumes the rest.
void DeactivateLock(int device);

// The device of a record has arrived (new, or back) under its current id: a
// lock waiting for it opens its mixer and writes the held volume and mute
// state at once. Nothing happens for a device without a lock. Returns the
// open's result (0 when nothing was opened).
MMRESULT HoldArrivedLock(DeviceLock& lock);

// The user changed a held value (on the page, with the mute key): it is
// written to the device at once, as `value`, and read back, so that a
// refusal is told. A lock without an open mixer writes when its device
// answers.
void HoldNow(DeviceLock& lock, bool mute, DWORD value);

// Every active lock that holds its device writes both held values again:
// after a wake from sleep, which resets levels without telling anyone.
void WriteHeldLocks();

// The device of a record has gone: its mixer is closed; the lock keeps its
// settings and waits.
void ReleaseDepartedLock(DeviceLock& lock);

// MM_MIXM_CONTROL_CHANGE on the main window. False when no lock holds the
// mixer handle: the message is then answered 0 without default processing.
bool OnMixerControlChange(HMIXER mixer, DWORD controlId);

// The poll's pace: at most one pass every 15 ms (about the system timer's
// default tick), whatever another program has set the timer to. The poll is
// the safety net for devices that never notify a change.
const DWORD MUTE_POLL_PACE_MS = 15;

// One pass over the active locks; the main loop runs it after a drain of the
// message queue when the pace allows. Every held lock is read on every pass,
// so this is where a device that went without a notice is found: true when
// a read failed as reads on a gone device do, and the caller then asks for a
// look at the device set. Other calls here leave that to the next pass.
bool PollMuteLocks();

// How many locks are active: the main loop polls only while there is one.
int ActiveLockCount();
