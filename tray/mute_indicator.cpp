#include "tray/mute_indicator.h"

#include "config/program_settings.h"
#include "core/message_result.h"
#include "core/process_handles.h"
#include "core/scope_guards.h"
#include "core/top_level_window.h"
#include "tray/mute_answer.h"

namespace {

// The layout at 96 dots per inch, scaled to the screen's resolution: the
// icon and the word on a dark ground, a little off the corner.
const int LAYOUT_DPI = 96;
const int INDICATOR_WIDTH = 112;
const int INDICATOR_HEIGHT = 44;
const int CORNER_MARGIN = 12;
const int ICON_SIZE = 32;
const int PADDING = 6;
const int TEXT_POINTS = 12;
const BYTE OPACITY = 230;
const COLORREF TEXT_COLOUR = RGB(255, 255, 255);

struct {
    HWND window;
    // Made with the window for the screen's resolution, gone with it.
    int dpi;
    HFONT font;
    HICON icon;
} muteIndicator = {};

int Scaled(int value, int dpi) {
    return MulDiv(value, dpi, LAYOUT_DPI);
}

void PlaceIndicator() {
    RECT workArea;
    if (!SystemParametersInfoA(SPI_GETWORKAREA, 0, &workArea, 0))
        return;
    RECT place = IndicatorRect(workArea, muteIndicator.dpi);
    SetWindowPos(muteIndicator.window, HWND_TOPMOST, place.left, place.top,
                 place.right - place.left, place.bottom - place.top, SWP_NOACTIVATE);
}

MessageResult OnCreate(HWND window) {
    WindowDC dc(window);
    muteIndicator.dpi = GetDeviceCaps(dc, LOGPIXELSY);
    muteIndicator.font = CreateVerdana(dc, TEXT_POINTS);
    int size = Scaled(ICON_SIZE, muteIndicator.dpi);
    muteIndicator.icon =
        static_cast<HICON>(LoadImageA(moduleHandle, MUTED_ICON_NAME, IMAGE_ICON, size, size, 0));
    return PASS_ON;
}

MessageResult OnPaint(HWND window) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    RECT client;
    GetClientRect(window, &client);
    // A dark ground with a lighter edge, so that it stands out on a dark
    // screen as on a light one.
    FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(DKGRAY_BRUSH)));
    FrameRect(dc, &client, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
    int padding = Scaled(PADDING, muteIndicator.dpi);
    int icon = Scaled(ICON_SIZE, muteIndicator.dpi);
    DrawIconEx(dc, padding, (client.bottom - icon) / 2, muteIndicator.icon, icon, icon, 0, nullptr,
               DI_NORMAL);
    {
        SelectedObject font(dc, muteIndicator.font);
        SetTextColor(dc, TEXT_COLOUR);
        SetBkMode(dc, TRANSPARENT);
        client.left = 2 * padding + icon;
        DrawTextA(dc, MUTE_INDICATOR_TEXT, -1, &client, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
    }
    EndPaint(window, &paint);
    return ANSWER_ZERO;
}

// The work area changed (the taskbar moved, or another program took an
// edge of the screen): back to its corner.
MessageResult OnSettingChange(WPARAM setting) {
    if (setting == SPI_SETWORKAREA)
        PlaceIndicator();
    return PASS_ON;
}

// Another resolution, or another primary monitor: the same.
MessageResult OnDisplayChange() {
    PlaceIndicator();
    return PASS_ON;
}

MessageResult OnDestroy() {
    DeleteObject(muteIndicator.font);
    DestroyIcon(muteIndicator.icon);
    muteIndicator = {};
    return ANSWER_ZERO;
}

LRESULT CALLBACK MuteIndicatorProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    MessageResult result = PASS_ON;
    switch (message) {
    case WM_CREATE: result = OnCreate(window); break;
    // WM_PAINT covers the whole window.
    case WM_ERASEBKGND: result = AnswerWith(TRUE); break;
    case WM_PAINT: result = OnPaint(window); break;
    case WM_SETTINGCHANGE: result = OnSettingChange(wParam); break;
    case WM_DISPLAYCHANGE: result = OnDisplayChange(); break;
    case WM_MOUSEACTIVATE: result = AnswerWith(MA_NOACTIVATE); break;
    case WM_DESTROY: result = OnDestroy(); break;
    }
    return Finish(result, window, message, wParam, lParam);
}

// The window, hidden; false when it could not be made.
bool CreateIndicator() {
    if (!RegisterWindowClass(moduleHandle, MUTE_INDICATOR_CLASS, MuteIndicatorProc, nullptr))
        return false;
    // Layered and transparent: clicks go through. A tool window: no taskbar
    // button, no place in Alt+Tab.
    muteIndicator.window = CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE |
                                               WS_EX_LAYERED | WS_EX_TRANSPARENT,
                                           MUTE_INDICATOR_CLASS, MUTE_INDICATOR_TEXT, WS_POPUP, 0,
                                           0, 0, 0, nullptr, nullptr, moduleHandle, nullptr);
    if (!muteIndicator.window) {
        UnregisterClassA(MUTE_INDICATOR_CLASS, moduleHandle);
        return false;
    }
    SetLayeredWindowAttributes(muteIndicator.window, 0, OPACITY, LWA_ALPHA);
    return true;
}

} // namespace

RECT IndicatorRect(const RECT& workArea, int dpi) {
    int margin = Scaled(CORNER_MARGIN, dpi);
    RECT place;
    place.right = workArea.right - margin;
    place.bottom = workArea.bottom - margin;
    place.left = place.right - Scaled(INDICATOR_WIDTH, dpi);
    place.top = place.bottom - Scaled(INDICATOR_HEIGHT, dpi);
    return place;
}

void RefreshMuteIndicator() {
    if (!programSettings.indicator || CurrentMuteAnswer() != MUTE_ANSWER_MUTED) {
        if (muteIndicator.window)
            ShowWindow(muteIndicator.window, SW_HIDE);
        return;
    }
    if (!muteIndicator.window && !CreateIndicator())
        return;
    if (IsWindowVisible(muteIndicator.window))
        return;
    // Over whatever came to the top meanwhile, in the corner as it is now.
    PlaceIndicator();
    ShowWindow(muteIndicator.window, SW_SHOWNOACTIVATE);
}

void DestroyMuteIndicator() {
    if (!muteIndicator.window)
        return;
    DestroyWindow(muteIndicator.window);
    UnregisterClassA(MUTE_INDICATOR_CLASS, moduleHandle);
}
