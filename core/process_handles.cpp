/*
 * Defines the names and handles the process shares; both handles start as null.
 */
#include "core/process_handles.h"

#include "core/version.h"

const char PRODUCT_NAME[] = KESTRUNE_PRODUCT;
const char APP_ICON_NAME[] = "APP_ICON";
const char MUTED_ICON_NAME[] = "APP_ICON_MUTED";

HINSTANCE moduleHandle = nullptr;
HWND mainWindow = nullptr;
