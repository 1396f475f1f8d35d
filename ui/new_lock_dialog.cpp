#include "ui/new_lock_dialog.h"

// There is no dialog yet: no window is created.
HWND CreateNewLockDialog(HWND, DeviceLock*, int, HINSTANCE) {
    return nullptr;
}
