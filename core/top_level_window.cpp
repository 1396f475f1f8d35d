/*
 * Holds the steps for setting up a top-level window: registering its class, sizing and centring
 * it, and making its font. It also turns the messages around a window's own modal loop into calls
 * of EnterModalLoop and LeaveModalLoop.
 */
#include "core/top_level_window.h"

#include "core/diag.h"
#include "core/modal_loop.h"
#include "core/process_handles.h"

bool RegisterWindowClass(HINSTANCE instance, const char* name, WNDPROC procedure, HICON smallIcon) {
    WNDCLASSEXA windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconA(instance, APP_ICON_NAME);
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    // Windows takes a system colour as a class brush only as its index plus one.
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = name;
    windowClass.hIconSm = smallIcon;
    return RegisterClassExA(&windowClass) != 0;
}

void ReportClassRegistrationFailure() {
    // Fetched before any other call, since the output calls below may change the last error.
    DWORD error = GetLastError();
    DiagText("Error! Failed to register window class ");
    DiagZone();
    DiagHex(error);
    DiagEndLine();
}

namespace {

const int POINTS_PER_INCH = 72;

} // namespace

SIZE GrowToClientSizeAndCentre(HWND window) {
    RECT client, desktop, outer;
    GetClientRect(window, &client);
    GetClientRect(GetDesktopWindow(), &desktop);
    GetWindowRect(window, &outer);
    // The outer size plus the frame, which is outer minus client: an outer width of 400 with a
    // client width of 384 gives 416.
    int width = 2 * (outer.right - outer.left) - (client.right - client.left);
    int height = 2 * (outer.bottom - outer.top) - (client.bottom - client.top);
    int x = (desktop.right - desktop.left - width) / 2;
    int y = (desktop.bottom - desktop.top - height) / 2;
    SetWindowPos(window, nullptr, x, y, width, height, SWP_NOZORDER);
    return SIZE{width, height};
}

// At 96 dots per inch, 10 points come to 13.3, rounded to a height of -13. The caller owns the
// font and has to delete it.
HFONT CreateVerdana(HDC dc, int points) {
    // Negative: a character height, not a cell height.
    int height = -MulDiv(points, GetDeviceCaps(dc, LOGPIXELSY), POINTS_PER_INCH);
    return CreateFontA(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, 0, "Verdana");
}

// Each call needs its OnExitModalLoop, or the count of running loops never returns to 0.
MessageResult OnEnterModalLoop() {
    EnterModalLoop();
    return PASS_ON;
}

MessageResult OnExitModalLoop() {
    LeaveModalLoop();
    return PASS_ON;
}
