// The main window's watch on the device set: the system's notices of a
// change (and failed mixer calls that hint at one) start a short settle
// timer; when it fires the devices are enumerated again, and once more a few
// seconds later, and the tab strip, the page and the picker follow. A wake
// from sleep looks at once and writes every held lock again, then once more
// a few seconds later.
#pragma once

#include <windows.h>

#include "core/message_result.h"
#include "core/timers.h"

// Notices come in bursts, and an audio device may appear a moment after
// its device node: the look waits until they have been quiet this long...
const UINT DEVICE_SETTLE_MS = 200;
// ...but never longer than this after the first notice of a burst, so that a
// lock holds within a second of it: notices that keep coming (a flaky hub)
// must not put the look off for ever.
const UINT DEVICE_LOOK_DEADLINE_MS = 700;
// A device that took longer still is found by a second look.
const UINT DEVICE_RECHECK_MS = 3000;
// A lock whose device is connected but did not open is tried again this
// often, until it opens or the device goes.
const UINT DEVICE_RETRY_MS = 2000;

// Drivers go on resetting levels for a while after the system says it has
// woken: the held values are written again this long after the wake.
const UINT WAKE_REWRITE_MS = 3000;

// How long the settle timer is set for at a notice that comes `sinceFirst`
// ms after the first notice of its burst: the settle, cut to the deadline.
UINT DeviceLookDelay(DWORD sinceFirst);

// WM_DEVICECHANGE: the system says the set of devices has changed.
MessageResult OnDeviceChange(HWND window, WPARAM event);
// From the main window's creation to its destruction, a mixer call that
// failed as calls on a gone device do asks for a look, as a notice does.
void StartDeviceWatch(HWND window);
void StopDeviceWatch();
// A mixer call failed so: the full look, second look and all. The first such
// failure since the last look counts as a notice (it puts a look that is due
// off by the settle); the others until the look add nothing.
void LookForGoneDevice();
// WM_POWERBROADCAST: on a resume from sleep, a look at once, then every held
// lock writes its values again, and again WAKE_REWRITE_MS later. The system
// may announce one wake twice (the automatic resume, then the one the user
// sees): a resume while the wake's second write is still to come is the same
// wake. Going to sleep ends a wake that is under way.
MessageResult OnPowerBroadcast(HWND window, WPARAM event);
// The ticks of the watch's timers (core/timers.h).
void OnDeviceSettleTimer(HWND window);
void OnDeviceRecheckTimer(HWND window);
void OnDeviceRetryTimer(HWND window);
void OnDeviceWakeTimer(HWND window);

// Before a lock is added (WM_ADDLOCK): a look that is due runs first, so that
// the lock opens the device it was given and not one that took its number.
void LookBeforeLocking(HWND window);
// After it was added: a lock that did not open though its device is
// connected (its id named another device, or the open failed) gets a look
// now, and the looks after it until it opens.
void LookAfterLocking(HWND window, LPARAM device);
