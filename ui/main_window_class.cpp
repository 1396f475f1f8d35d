/*
 * Registers the main window's class and creates the window from it; registration must succeed
 * first, because creation finds the class by the same PRODUCT_NAME.
 */
#include "ui/main_window_class.h"

#include "core/process_handles.h"
#include "ui/main_window.h"
#include "ui/window_class.h"

const int MAIN_WINDOW_WIDTH = 400;
const int MAIN_WINDOW_HEIGHT = 265;

bool RegisterMainWindowClass(HINSTANCE instance) {
    // The small icon is the same icon, loaded a second time.
    if (RegisterWindowClass(instance, PRODUCT_NAME, MainWindowProc,
                            LoadIconA(instance, APP_ICON_NAME)))
        return true;
    ReportClassRegistrationFailure();
    return false;
}

HWND CreateMainWindow(HINSTANCE instance) {
    // Without WS_VISIBLE the window starts hidden, so a caller has to show it; null comes back if
    // creation fails.
    return CreateWindowExA(0, PRODUCT_NAME, PRODUCT_NAME, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
                           CW_USEDEFAULT, CW_USEDEFAULT, MAIN_WINDOW_WIDTH, MAIN_WINDOW_HEIGHT,
                           nullptr, nullptr, instance, nullptr);
}
