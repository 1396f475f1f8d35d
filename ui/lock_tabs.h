// The tab strip: one tab per lock, "+" last, "[ Welcome ]" while no lock
// exists; and the page below it.
#pragma once

#include <windows.h>

#include "core/device_lock.h"
#include "ui/lock_page.h"

// "[ Welcome ]" and "+", while the main window is being created.
void InsertInitialTabs();

// Fills the page below the strip with one lock's settings.
void ShowLockPage(DeviceLock& lock);
void ShowWelcomePage();

// WM_ADDLOCK: adds, selects and activates the device's tab. False when
// nothing was done (the device has a tab already, or is no device).
bool AddLockTab(LPARAM device);

// The close button on the selected lock tab was clicked.
void CloseLockTab();

void OnTabSelChanging();
void OnTabSelChange();

void DrawTab(const DRAWITEMSTRUCT& item);
void DrawCloseButton(const DRAWITEMSTRUCT& item);
