// The tab strip: one tab per lock, "+" last, "[ Welcome ]" while no lock
// exists. Which lock is selected (SelectedDeviceIndex) is answered here too.
#pragma once

#include <windows.h>

#include "core/device_lock.h"
#include "ui/lock_page.h"

// Record index of the selected lock tab, or -1 while no lock tab is selected.
int SelectedDeviceIndex();

// The record indexes of the lock tabs, in tab order, at most `capacity` of
// them. Returns how many it gave.
int LockTabDevices(int* devices, int capacity);

// The lock of the selected tab; null while no lock tab is selected.
DeviceLock* SelectedLock();

// Fills the page with the selected tab's lock; nothing while no lock tab is
// selected.
void ShowSelectedLockPage();

// The "Device Muted:" box of the selected lock shows its held mute, after the
// keys, the tray menu or a script's command changed it; nothing while the
// selected lock holds no mute (its box shows the device's own) or no lock
// tab is selected.
void ShowSelectedHeldMute();

// "[ Welcome ]" and "+", while the main window is being created.
void InsertInitialTabs();

// WM_ADDLOCK: adds, selects and activates the device's tab. False when
// nothing was done (the device has a tab already, or is no device).
bool AddLockTab(LPARAM device);

// The close button on the selected lock tab was clicked.
void CloseLockTab();

void OnTabSelChanging();
void OnTabSelChange();

void DrawTab(const DRAWITEMSTRUCT& item);
// Draws every tab again: a device has come or gone.
void RepaintLockTabs();
void DrawCloseButton(const DRAWITEMSTRUCT& item);
