// The device-selection dialog that the "+" tab opens.
#pragma once

#include <windows.h>

#include "core/device_lock.h"

// Creates the dialog hidden and returns its window; a null instance means
// this executable's module.
HWND CreateNewLockDialog(HWND owner, DeviceLock* locks, int count, HINSTANCE instance);
