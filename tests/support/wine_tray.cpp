/*
 * Finds Wine's tray by window class, takes the process that owns its icon, and picks that
 * process's visible tooltips out of all top-level ones.
 */
#include "tests/support/wine_tray.h"

namespace {

// Where Wine keeps the icons when no tray of the desktop takes them.
const char WINE_TRAY_CLASS[] = "__winex11_standalone_tray";
const char WINE_TRAY_ICON_CLASS[] = "__winex11_tray_icon";
const char TOOLTIP_CLASS[] = "tooltips_class32";

} // namespace

HWND TrayIconWindow() {
    HWND tray = FindWindowA(WINE_TRAY_CLASS, nullptr);
    // A null parent would make the second search run over the desktop's windows, hence the check.
    return tray ? FindWindowExA(tray, nullptr, WINE_TRAY_ICON_CLASS, nullptr) : nullptr;
}

std::vector<HWND> TrayTooltips() {
    std::vector<HWND> found;
    HWND icon = TrayIconWindow();
    if (!icon)
        return found;
    DWORD trayProcess = 0;
    GetWindowThreadProcessId(icon, &trayProcess);
    // Each search resumes after the window found last.
    for (HWND w = FindWindowExA(nullptr, nullptr, TOOLTIP_CLASS, nullptr); w;
         w = FindWindowExA(nullptr, w, TOOLTIP_CLASS, nullptr)) {
        DWORD process = 0;
        GetWindowThreadProcessId(w, &process);
        // Other programs' tooltips share this class, and hidden ones still exist as windows.
        if (process == trayProcess && IsWindowVisible(w))
            found.push_back(w);
    }
    return found;
}

std::string TooltipText(HWND tooltip) {
    char text[512] = "";
    // Sent directly, because GetWindowTextA does not ask a control in another process for its
    // text.
    SendMessageA(tooltip, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
    return text;
}
