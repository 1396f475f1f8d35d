#include "core/process_handles.h"

#include "core/controls.h"
#include "core/version.h"

const char PRODUCT_NAME[] = KESTRUNE_PRODUCT;
const char APP_ICON_NAME[] = "APP_ICON";

HINSTANCE moduleHandle = nullptr;
HWND mainWindow = nullptr;
HWND newLockDialogWindow = nullptr;

HWND controlWindows[CONTROL_COUNT] = {};
