#include "ui/main_window_class.h"

#include "core/diag.h"
#include "core/handles.h"
#include "ui/main_window.h"

const int MAIN_WINDOW_WIDTH = 400;
const int MAIN_WINDOW_HEIGHT = 265;

void ReportClassRegistrationFailure() {
    DWORD error = GetLastError();
    DiagText("Error! Failed to register window class ");
    DiagZone();
    DiagHex(error);
    DiagEndLine();
}

bool RegisterMainWindowClass(HINSTANCE instance) {
    WNDCLASSEXA windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = MainWindowProc;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconA(instance, APP_ICON_NAME);
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = PRODUCT_NAME;
    windowClass.hIconSm = LoadIconA(instance, APP_ICON_NAME);
    if (RegisterClassExA(&windowClass))
        return true;
    ReportClassRegistrationFailure();
    return false;
}

HWND CreateMainWindow(HINSTANCE instance) {
    return CreateWindowExA(0, PRODUCT_NAME, PRODUCT_NAME, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
                           CW_USEDEFAULT, CW_USEDEFAULT, MAIN_WINDOW_WIDTH, MAIN_WINDOW_HEIGHT,
                           nullptr, nullptr, instance, nullptr);
}
