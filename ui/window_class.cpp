/*
 * Registers window classes and reports a failure, which must be done before another API call
 * replaces the thread's last error.
 */
#include "ui/window_class.h"

#include "core/diag.h"
#include "core/process_handles.h"

bool RegisterWindowClass(HINSTANCE instance, const char* name, WNDPROC procedure, HICON smallIcon) {
    WNDCLASSEXA windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconA(instance, APP_ICON_NAME);
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    // A system colour passes as a brush when given as its index plus one, here 15 + 1 = 16.
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = name;
    windowClass.hIconSm = smallIcon;
    return RegisterClassExA(&windowClass) != 0;
}

void ReportClassRegistrationFailure() {
    // Saved first, since the diagnostic calls below could overwrite it.
    DWORD error = GetLastError();
    DiagText("Error! Failed to register window class ");
    DiagZone();
    DiagHex(error);
    DiagEndLine();
}
