// Brings the real Kestrune.exe, with three simulated microphones, into each
// state that the README shows, with real input, and asks tools/screenshots
// to photograph the display at each one.
//
//   screenshot_stager REQUEST_DIR
//
// For each picture it writes REQUEST_DIR\NAME.rect holding "x y width height"
// (the screen rectangle to keep) and waits until the script has removed the
// file. Exit status: 0 done, 1 a step did not happen, 2 bad usage, 3 the
// script did not take a picture in time.
#include <windows.h>
#include <commctrl.h>

#include <stdio.h>

#include <string>
#include <vector>

#include "sim/sim_mixer.h"
#include "tests/support/kestrune_windows.h"
#include "tests/support/wine_tray.h"
#include "tray/mute_indicator.h"

namespace {

const int SHOT_TIMEOUT_MS = 60000;
const int SETTLE_MS = 500;
const int HEADSET = 1;
const int HELD_PERCENT = 70;
const int PAGE_UPS = 7;
const int LINE_LEFTS = 2;

const char HOTKEY_CAPTION[] = "Mute Hotkey";
// How much of the desktop above and left of the indicator the picture keeps,
// down to the screen's corner.
const int INDICATOR_MARGIN = 40;
const int TIP_MARGIN = 4;

const int DONE = 0;
const int STEP_FAILED = 1;
const int USAGE = 2;
const int NO_PICTURE = 3;

std::string requestDir;

RECT Union(RECT a, RECT b) {
    RECT both;
    UnionRect(&both, &a, &b);
    return both;
}

// Lets the program repaint, asks for the picture and waits until it is taken.
// The tip and the menu need the mouse where it is: those pictures keep it.
bool Shoot(const char* name, RECT area, bool mouseAway = true) {
    if (mouseAway)
        MoveMouseTo({0, 0});
    Sleep(SETTLE_MS);
    std::string path = requestDir + "\\" + name + ".rect";
    std::string temporary = path + ".tmp";
    char line[64];
    snprintf(line, sizeof line, "%ld %ld %ld %ld\n", area.left, area.top, area.right - area.left,
             area.bottom - area.top);
    WriteFileBytes(temporary, line);
    MoveFileA(temporary.c_str(), path.c_str());
    printf("stager: %s ready\n", name);
    fflush(stdout);
    return WaitUntil([&] { return !FileExists(path); }, SHOT_TIMEOUT_MS);
}

// The tray's tooltip in sight, if any.
HWND ShownTooltip() {
    std::vector<HWND> tips = TrayTooltips();
    return tips.empty() ? nullptr : tips[0];
}

RECT Grown(RECT rect, int by) {
    InflateRect(&rect, by, by);
    return rect;
}

int Fail(const std::string& why) {
    printf("stager: %s\n", why.c_str());
    return STEP_FAILED;
}

int Stage(KestruneProcess& kestrune, const std::string& directory) {
    if (!kestrune.Start(directory))
        return Fail("Kestrune.exe did not start");
    HWND window = kestrune.WaitForMainWindow(START_TIMEOUT_MS);
    if (!window)
        return Fail("no main window");
    MainControls main = FindMainControls(window);
    if (!WaitUntil([&] { return FileExists(directory + "\\config.ini"); }))
        return Fail("config.ini was not made");

    // A click on the empty end of the strip makes it the active window.
    RECT plus = TabScreenRect(main.tabs, TabCount(main.tabs) - 1);
    ClickAt({(plus.right + ScreenRectOf(window).right) / 2, CentreOf(plus).y});
    if (!Shoot("welcome", ScreenRectOf(window)))
        return NO_PICTURE;

    std::string failure;
    HWND picker = OpenPicker(main, kestrune.Id(), &failure);
    if (!picker)
        return Fail(failure);
    if (!Shoot("picker", Union(ScreenRectOf(window), ScreenRectOf(picker))))
        return NO_PICTURE;
    if (!PickDevice(main, picker, kestrune.Id(), HEADSET, &failure))
        return Fail(failure);

    ClickControl(main.volumeLock);
    if (!WaitUntil([&] { return IsChecked(main.volumeLock); }))
        return Fail("the volume lock did not switch on");
    // To exactly 70 % with the slider's keys, so that the picture is the same
    // every time: End gives 100, each Page Up takes 4 and each Left 1.
    RECT channel = SliderChannelScreenRect(main.slider);
    ClickAt({channel.right - 2, CentreOf(channel).y});
    PressKey(VK_END);
    for (int i = 0; i < PAGE_UPS; ++i)
        PressKey(VK_PRIOR);
    for (int i = 0; i < LINE_LEFTS; ++i)
        PressKey(VK_LEFT);
    if (!WaitUntil([&] { return SendMessageA(main.slider, TBM_GETPOS, 0, 0) == HELD_PERCENT; }))
        return Fail("the slider did not reach 70");
    ClickControl(main.muteLock);
    if (!WaitUntil([&] { return IsChecked(main.muteLock); }))
        return Fail("the mute lock did not switch on");
    if (!Shoot("lock-page", ScreenRectOf(window)))
        return NO_PICTURE;

    // The tip, with the mouse resting on the icon.
    HWND icon = TrayIconWindow();
    if (!icon)
        return Fail("no tray icon");
    HWND tray = GetParent(icon);
    POINT onIcon = CentreOf(ScreenRectOf(icon));
    HWND tip = nullptr;
    if (!WaitUntil([&] {
            MoveMouseTo({onIcon.x + 1, onIcon.y});
            MoveMouseTo(onIcon);
            return WaitUntil([&] { return (tip = ShownTooltip()) != nullptr; }, 1500);
        }))
        return Fail("the tip did not show");
    RECT tipArea = Grown(Union(ScreenRectOf(tray), ScreenRectOf(tip)), TIP_MARGIN);
    if (!Shoot("tray-tip", tipArea, false))
        return NO_PICTURE;

    // The menu, from a click on the icon.
    // Opened as the icon's click opens it, with the mouse on the icon: the
    // tray's own click is not always passed on under Wine.
    MoveMouseTo(onIcon);
    HWND menu = OpenTrayMenu(window, kestrune.Id(), WM_LBUTTONDOWN);
    if (!menu)
        return Fail("the tray menu did not open");
    Sleep(SETTLE_MS);
    // The first item is lit, as when the keys move over it.
    PressKey(VK_DOWN);
    if (!Shoot("tray-menu", Grown(Union(ScreenRectOf(tray), ScreenRectOf(menu)), TIP_MARGIN),
               false))
        return NO_PICTURE;
    for (int i = 1; i < DownsTo(IDM_MUTEHOTKEY); ++i)
        PressKey(VK_DOWN);
    PressKey(VK_RETURN);
    HWND hotkeyWindow = nullptr;
    if (!WaitUntil([&] {
            for (HWND w : TopWindowsOf(kestrune.Id(), MESSAGE_BOX_CLASS))
                if (WindowText(w) == HOTKEY_CAPTION)
                    hotkeyWindow = w;
            return hotkeyWindow != nullptr;
        }))
        return Fail("the hotkey window did not open");
    if (!Shoot("hotkey", ScreenRectOf(hotkeyWindow)))
        return NO_PICTURE;
    ClickControl(GetDlgItem(hotkeyWindow, IDCANCEL));
    if (!WaitUntil([&] { return !IsWindow(hotkeyWindow); }))
        return Fail("the hotkey window did not close");

    // The indicator switched on in the menu, then the headset muted on its
    // page: the indicator in the corner, with a little of the desktop.
    if (!OpenTrayMenu(window, kestrune.Id(), WM_LBUTTONDOWN))
        return Fail("the tray menu did not open again");
    Sleep(SETTLE_MS);
    for (int i = 0; i < DownsTo(IDM_INDICATOR); ++i)
        PressKey(VK_DOWN);
    PressKey(VK_RETURN);
    ClickControl(main.muted);
    HWND indicator = nullptr;
    if (!WaitUntil([&] {
            for (HWND w : TopWindowsOf(kestrune.Id(), MUTE_INDICATOR_CLASS))
                if (IsWindowVisible(w))
                    indicator = w;
            return indicator != nullptr;
        }))
        return Fail("the mute indicator did not show");
    RECT corner = ScreenRectOf(indicator);
    corner.left -= INDICATOR_MARGIN;
    corner.top -= INDICATOR_MARGIN;
    corner.right = GetSystemMetrics(SM_CXSCREEN);
    corner.bottom = GetSystemMetrics(SM_CYSCREEN);
    if (!Shoot("mute-indicator", corner))
        return NO_PICTURE;

    PostMessageA(window, WM_CLOSE, 0, 0);
    DWORD status = 0;
    if (!kestrune.WaitForExit(EXIT_TIMEOUT_MS, &status))
        return Fail("Kestrune did not end");
    return DONE;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: screenshot_stager REQUEST_DIR\n");
        return USAGE;
    }
    requestDir = argv[1];
    SimReset();
    SimAddDevice("Desk Microphone");
    SimAddDevice("USB Headset Mic");
    SimAddDevice("Line In");
    SimSetVolume(0, 42000);
    SimSetVolume(HEADSET, 30000);
    SimSetVolume(2, 52000);

    WineDrawnFrames frames;
    InstallDir install;
    int status;
    {
        KestruneProcess kestrune;
        status = Stage(kestrune, install.Path());
    }
    return status;
}
