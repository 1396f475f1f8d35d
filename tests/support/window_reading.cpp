/*
 * Small readers that get their answers by value or in fixed local buffers, so longer texts come
 * back cut.
 */
#include "tests/support/window_reading.h"

#include <commctrl.h>

std::string WindowText(HWND window) {
    char text[512] = "";
    GetWindowTextA(window, text, sizeof text);
    return text;
}

std::string ClassName(HWND window) {
    char name[64] = "";
    GetClassNameA(window, name, sizeof name);
    return name;
}

int TabCount(HWND tabs) {
    // The count is the message's return value, so no buffer inside the other process is needed.
    return static_cast<int>(SendMessageA(tabs, TCM_GETITEMCOUNT, 0, 0));
}

int SelectedTab(HWND tabs) {
    return static_cast<int>(SendMessageA(tabs, TCM_GETCURSEL, 0, 0));
}

int Width(const RECT& rect) {
    return rect.right - rect.left;
}

int Height(const RECT& rect) {
    return rect.bottom - rect.top;
}
