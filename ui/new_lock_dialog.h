// The device-selection dialog that the "+" tab opens.
#pragma once

#include <windows.h>

#include "core/device_lock.h"

// Its window class.
const char NEW_LOCK_DIALOG_CLASS[] = "NewLockDialog";

// Its controls.
const int IDC_DLG_DEVICES = 1;
const int IDC_DLG_PROMPT = 2;
const int IDC_DLG_OK = 3;
const int IDC_DLG_CANCEL = 4;

// Creates the dialog hidden and returns its window (null if it could not be
// created); a null instance means this executable's module. A failed class
// registration writes its diagnostic line and ends the process with status 0.
HWND CreateNewLockDialog(HWND owner, DeviceLock* locks, int count, HINSTANCE instance);

// Shows the dialog (if it exists) and disables its owner until HideNewLockDialog, which
// enables the owner again, gives it the focus (if it is in sight) and hides the dialog.
void ShowNewLockDialog();
void HideNewLockDialog();
