// The controls of a lock page: the volume slider and the three check boxes.
#pragma once

#include <windows.h>

#include "core/device_lock.h"
#include "core/message_result.h"

// Fills the page below the strip with one lock's settings, or with the
// welcome text while there is no lock.
void ShowLockPage(DeviceLock& lock);
void ShowWelcomePage();

// Shows a volume percentage on the slider and in its label.
void ShowPageVolume(int percent);
// Checks "Device Muted:" exactly when the mute value is not 0.
void ShowPageMuted(unsigned long mute);
// The "Undone:" line of a lock.
void ShowPageUndone(const DeviceLock& lock);
// Below the page, what the lock did, or its note instead: that the device is
// not connected, does not answer, or does not take a held value.
void ShowPageNote(const DeviceLock& lock);

// Room for the "Undone:" line.
const int UNDONE_LINE_SIZE = 80;
// "Undone: 12 changes, last at 14:02:31", "Undone: 1 change, last at ...",
// or "Undone: none yet" for a count of 0. In a fight, "; something keeps
// changing it" follows.
void FormatUndoneLine(unsigned count, const SYSTEMTIME& last, bool fight,
                      char text[UNDONE_LINE_SIZE]);

// WM_HSCROLL, with its scroll code and thumb position: the end of a slider
// action is answered 0.
MessageResult OnVolumeSlider(DeviceLock* lock, int code, int thumb, HWND from);

// The check boxes were clicked. Each handler acts on the lock of the page, that
// of the selected tab: null while none is selected, and then does nothing.
void OnVolumeLockClicked(DeviceLock* lock);
void OnMuteLockClicked(DeviceLock* lock);
void OnMutedClicked(DeviceLock* lock);

// The percentage that a slider action moves the held volume to, starting
// from the held percentage (not the slider's own position). A thumb position
// is brought into 0..100: a forged message can carry any number.
int SteppedPercent(int percent, int scrollCode, int thumb, int pageSize);
