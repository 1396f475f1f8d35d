// The main window's watch on the device set: the system's notices of a
// change (and failed mixer calls that hint at one) start a short settle
// timer; when it fires the devices are enumerated again, and once more a few
// seconds later, and the tab strip, the page and the picker follow.
#pragma once

#include <windows.h>

#include "ui/message_result.h"

// The main window's timers for it; 1 and 2 are the modal poll's and the tray
// icon's.
const UINT_PTR DEVICE_SETTLE_TIMER = 3;
const UINT_PTR DEVICE_RECHECK_TIMER = 4;
// Notices come in bursts, and an audio device may appear a moment after
// its device node: the look waits until they have been quiet this long.
const UINT DEVICE_SETTLE_MS = 200;
// A device that took longer still is found by a second look.
const UINT DEVICE_RECHECK_MS = 3000;

// WM_DEVICECHANGE: the system says the set of devices has changed.
MessageResult OnDeviceChange(HWND window, WPARAM event);
// WM_CHECKDEVICES: a mixer call failed as calls on a gone device do.
MessageResult OnCheckDevices(HWND window);
// WM_TIMER; a timer that is not the watch's is left alone.
void OnDeviceTimer(HWND window, UINT_PTR timer);
