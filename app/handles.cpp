/*
 * Holds the names and handles the program shares; handles start null.
 */
#include "app/handles.h"

const char PRODUCT_NAME[] = "Kestrune";
const char APP_ICON_NAME[] = "APP_ICON";

HINSTANCE moduleHandle = nullptr;
HWND mainWindow = nullptr;
HWND newLockDialogWindow = nullptr;
