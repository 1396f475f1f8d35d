// The main window's timers: one id each, all of them here so that no two
// parts of the window take the same number.
#pragma once

#include <windows.h>

enum MainWindowTimer : UINT_PTR {
    // The mute poll while a modal loop keeps the main loop from it.
    MODAL_POLL_TIMER = 1,
    // The tray icon's retries while the shell refuses it.
    TRAY_RETRY_TIMER,
    // The device watch: the settle after a notice, the second look, the
    // retries of a lock whose device did not open, and the second write of
    // the held values after a wake.
    DEVICE_SETTLE_TIMER,
    DEVICE_RECHECK_TIMER,
    DEVICE_RETRY_TIMER,
    DEVICE_WAKE_TIMER,
    // The balloons that wait for their lock's minute to end.
    BALLOON_TIMER,
};
