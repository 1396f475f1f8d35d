// The mute indicator on the real main window over simulated microphones: its
// place for a work area and a resolution, shown only while the devices read
// muted, its window's kind (on top, not activating, transparent to the mouse,
// out of the taskbar and Alt+Tab), the menu item that switches it, and its
// return to the corner when the display or the work area changes.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "config/program_settings.h"
#include "core/device_lock.h"
#include "core/process_handles.h"
#include "sim/sim_mixer.h"
#include "tests/support/main_window_fixture.h"
#include "tests/support/sim_log.h"
#include "tests/support/tray_calls.h"
#include "tests/support/window_reading.h"
#include "tray/held_mute.h"
#include "tray/mute_indicator.h"
#include "tray/mute_key.h"
#include "tray/tray_icon.h"
#include "ui/controls.h"

namespace {

bool SameRect(const RECT& a, const RECT& b) {
    return EqualRect(&a, &b) != FALSE;
}

std::string Show(const RECT& r) {
    return "{" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " +
           std::to_string(r.right) + ", " + std::to_string(r.bottom) + "}";
}

TEST(MuteIndicatorPlace, BottomRightOfTheWorkAreaAndScaledForTheResolution) {
    struct Case {
        RECT workArea;
        int dpi;
        RECT place;
    } cases[] = {
        // 112 x 44 and 12 off the corner at 96 DPI, scaled with the DPI.
        {{0, 0, 1024, 768}, 96, {900, 712, 1012, 756}},
        {{0, 0, 1024, 768}, 144, {838, 684, 1006, 750}},
        {{0, 0, 1024, 768}, 192, {776, 656, 1000, 744}},
        {{0, 0, 1024, 768}, 120, {869, 698, 1009, 753}},
        // The taskbar at the right, at the top: the corner of what is left.
        {{0, 0, 964, 768}, 96, {840, 712, 952, 756}},
        {{0, 40, 1024, 768}, 96, {900, 712, 1012, 756}},
        {{0, 0, 1024, 728}, 96, {900, 672, 1012, 716}},
        // A work area left of the origin.
        {{-1280, 0, 0, 1024}, 96, {-124, 968, -12, 1012}},
    };
    for (const Case& c : cases) {
        RECT place = IndicatorRect(c.workArea, c.dpi);
        EXPECT_TRUE(SameRect(place, c.place))
            << Show(c.workArea) << " at " << c.dpi << ": " << Show(place);
    }
}

// The real main window over two microphones, each with a mute lock held
// unmuted, and a third without one.
class MuteIndicator : public ::testing::Test {
  protected:
    void SetUp() override {
        SimReset();
        SimAddDevice("Desk Mic");
        SimAddDevice("Headset");
        SimAddDevice("Line In");
        // Every setting as a fresh start has it.
        programSettings = {};
        programSettings.muteHotkey = DEFAULT_MUTE_HOTKEY;
        ASSERT_NE(StartMainWindow(), nullptr);
        for (int device = 0; device < 2; ++device) {
            PostMessageA(mainWindow, WM_ADDLOCK, 0, device);
            RunLoopFor(50);
            SendMessageA(Control(IDC_MUTELOCK), BM_CLICK, 0, 0);
        }
        PostMessageA(mainWindow, WM_ADDLOCK, 0, 2);
        RunLoopFor(50);
        ASSERT_EQ(DeviceLockTable[1].flags, LOCK_ACTIVE | LOCK_MUTE);
        SystemParametersInfoA(SPI_GETWORKAREA, 0, &workArea_, 0);
    }
    void TearDown() override {
        SystemParametersInfoA(SPI_SETWORKAREA, 0, &workArea_, 0);
        if (IsWindow(mainWindow)) {
            EXPECT_TRUE(CloseMainWindow());
        }
        EXPECT_EQ(Indicator(), nullptr) << "gone with the main window";
    }
    static HWND Indicator() { return FindWindowA(MUTE_INDICATOR_CLASS, nullptr); }
    static bool Shown() { return IsWindowVisible(Indicator()) != FALSE; }
    static RECT Place() {
        RECT place = {};
        GetWindowRect(Indicator(), &place);
        return place;
    }
    // Where it belongs in the work area, at the screen's resolution.
    static RECT Corner(const RECT& workArea) {
        HDC screen = GetDC(nullptr);
        int dpi = GetDeviceCaps(screen, LOGPIXELSY);
        ReleaseDC(nullptr, screen);
        return IndicatorRect(workArea, dpi);
    }
    RECT Corner() const { return Corner(workArea_); }
    static void MoveAway() {
        SetWindowPos(Indicator(), nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        ASSERT_EQ(Place().left, 0);
    }
    static bool MenuChecked() {
        return (GetMenuState(TrayMenu(), IDM_INDICATOR, MF_BYCOMMAND) & MF_CHECKED) != 0;
    }

    RECT workArea_ = {};
};

TEST_F(MuteIndicator, SwitchedOffNothingIsMadeAndNoDeviceIsReadForIt) {
    unsigned long long mark = SimLogEnd();
    SetHeldMute(true);
    EXPECT_NE(SimGetMute(0), 0u);
    EXPECT_EQ(Indicator(), nullptr);
    for (const SimEvent& e : SimEventsSince(mark))
        EXPECT_NE(e.call, SIM_CALL_GET_CONTROL_DETAILS) << "a read of device " << e.device;
    EXPECT_FALSE(MenuChecked());
}

TEST_F(MuteIndicator, ShownOnlyWhileEveryMuteLockedDeviceReadsMuted) {
    programSettings.indicator = true;
    HWND foreground = GetForegroundWindow();
    // The mute key, pressed.
    SendMessageA(mainWindow, WM_HOTKEY, MUTE_HOTKEY_ID, 0);
    ASSERT_NE(Indicator(), nullptr);
    EXPECT_TRUE(Shown());
    EXPECT_EQ(WindowText(Indicator()), "Muted");
    EXPECT_TRUE(SameRect(Place(), Corner())) << Show(Place()) << " " << Show(Corner());
    EXPECT_EQ(GetForegroundWindow(), foreground) << "it takes no focus";

    // What kind of window: over the others, never active, clicks go
    // through, no taskbar button and no Alt+Tab, and owned by nothing.
    LONG_PTR exStyle = GetWindowLongPtrA(Indicator(), GWL_EXSTYLE);
    const LONG_PTR wanted =
        WS_EX_TOPMOST | WS_EX_NOACTIVATE | WS_EX_LAYERED | WS_EX_TRANSPARENT | WS_EX_TOOLWINDOW;
    EXPECT_EQ(exStyle & wanted, wanted) << std::hex << exStyle;
    EXPECT_EQ(exStyle & WS_EX_APPWINDOW, 0);
    EXPECT_EQ(GetWindowLongPtrA(Indicator(), GWL_STYLE) & (WS_POPUP | WS_CAPTION), WS_POPUP);
    EXPECT_EQ(GetWindow(Indicator(), GW_OWNER), nullptr);
    EXPECT_EQ(SendMessageA(Indicator(), WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(Indicator()),
                           MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN)),
              MA_NOACTIVATE);

    SetHeldMute(false);
    EXPECT_FALSE(Shown());
    SetHeldMute(true);
    EXPECT_TRUE(Shown());

    // The headset does not take what it is told: the devices do not read
    // muted, whatever is held.
    SimSetFault(1, SIM_FAULT_WRITE, MMSYSERR_ERROR);
    SetHeldMute(false);
    EXPECT_NE(SimGetMute(1), 0u);
    EXPECT_FALSE(Shown()) << "unmuted, one refusing";
    SetHeldMute(true);
    SimSetMute(1, 0);
    SetHeldMute(true);
    EXPECT_EQ(SimGetMute(1), 0u);
    EXPECT_FALSE(Shown()) << "held muted, one refusing";
    SimSetFault(1, SIM_FAULT_WRITE, 0);
    SetHeldMute(true);
    EXPECT_TRUE(Shown());

    // Without any mute lock, nothing.
    for (int device = 0; device < 2; ++device)
        DeviceLockTable[device].flags &= ~LOCK_MUTE;
    SetHeldMute(true);
    EXPECT_FALSE(Shown());
}

TEST_F(MuteIndicator, TheMenuItemSwitchesItAndIsCheckedWhileOn) {
    SetHeldMute(true);
    SendMessageA(mainWindow, WM_COMMAND, IDM_INDICATOR, 0);
    EXPECT_TRUE(programSettings.indicator);
    EXPECT_TRUE(programSettings.indicatorChanged);
    EXPECT_TRUE(Shown());
    EXPECT_TRUE(MenuChecked());

    SendMessageA(mainWindow, WM_COMMAND, IDM_INDICATOR, 0);
    EXPECT_FALSE(programSettings.indicator);
    EXPECT_FALSE(Shown());
    EXPECT_FALSE(MenuChecked());
}

TEST_F(MuteIndicator, BackInTheCornerAfterAChangeOfTheDisplayOrOfTheWorkArea) {
    programSettings.indicator = true;
    SetHeldMute(true);
    ASSERT_TRUE(Shown());

    MoveAway();
    SendMessageA(Indicator(), WM_DISPLAYCHANGE, 32, MAKELPARAM(1024, 768));
    EXPECT_TRUE(SameRect(Place(), Corner())) << Show(Place());

    // Another setting leaves it where it is.
    MoveAway();
    SendMessageA(Indicator(), WM_SETTINGCHANGE, SPI_SETDESKWALLPAPER, 0);
    EXPECT_EQ(Place().left, 0);

    // The taskbar takes the right edge and grows at the bottom.
    RECT smaller = workArea_;
    smaller.right -= 60;
    smaller.bottom -= 40;
    ASSERT_TRUE(SystemParametersInfoA(SPI_SETWORKAREA, 0, &smaller, 0));
    SendMessageA(Indicator(), WM_SETTINGCHANGE, SPI_SETWORKAREA, 0);
    EXPECT_TRUE(SameRect(Place(), Corner(smaller))) << Show(Place());
}

} // namespace
