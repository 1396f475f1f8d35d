// Journeys of the mute indicator with the real Kestrune.exe: switched on in
// the tray menu with the keyboard, shown and hidden as scripts' commands
// mute and unmute, seen from outside as its user meets it (in the corner of
// the work area, over other windows, leaving the focus where it was, letting
// a click through to the window below), kept in config.ini, and absent, with
// config.ini byte for byte as before, for a user who never switches it on.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "sim/sim_mixer.h"
#include "tests/support/fresh_install.h"
#include "tests/support/kestrune_windows.h"
#include "tray/mute_indicator.h"

namespace {

const char DESK_MIC[] = "Desk Microphone";
const int COMMAND_TIMEOUT_MS = 30000;
const char TARGET_CLASS[] = "IndicatorJourneyTarget";

// A window of this program's own that counts the clicks it gets.
int clicksOnTarget = 0;

LRESULT CALLBACK TargetProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_LBUTTONDOWN)
        ++clicksOnTarget;
    return DefWindowProcA(window, message, wParam, lParam);
}

class Target {
  public:
    explicit Target(const RECT& place) {
        WNDCLASSA windowClass = {};
        windowClass.lpfnWndProc = TargetProc;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        windowClass.lpszClassName = TARGET_CLASS;
        RegisterClassA(&windowClass);
        window_ = CreateWindowExA(0, TARGET_CLASS, "", WS_POPUP | WS_VISIBLE, place.left, place.top,
                                  Width(place), Height(place), nullptr, nullptr,
                                  windowClass.hInstance, nullptr);
        SetForegroundWindow(window_);
    }
    ~Target() {
        DestroyWindow(window_);
        UnregisterClassA(TARGET_CLASS, GetModuleHandleA(nullptr));
    }
    HWND Window() const { return window_; }
    // Lets this thread's messages in.
    static void Pump() {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&message);
    }

  private:
    HWND window_;
};

// Whether `upper` comes before `lower` in the Z order of top-level windows.
bool Above(HWND upper, HWND lower) {
    for (HWND w = GetTopWindow(nullptr); w; w = GetWindow(w, GW_HWNDNEXT)) {
        if (w == upper)
            return true;
        if (w == lower)
            return false;
    }
    return false;
}

class MuteIndicatorJourney : public FreshInstall {
  protected:
    void SetUp() override {
        FreshInstall::SetUp();
        SimAddDevice(DESK_MIC);
    }
    void TearDown() override {
        if (window_ && IsWindow(window_)) {
            DWORD status = 99;
            EXPECT_TRUE(kestrune_.CloseAndWait(window_, &status));
        }
    }
    void StartAndClose() {
        window_ = Start(kestrune_);
        ASSERT_NE(window_, nullptr);
        ASSERT_TRUE(LoopPassesGoneBy(window_));
        EXPECT_EQ(Indicator(), nullptr);
        Close();
    }
    void Close() {
        DWORD status = 99;
        ASSERT_TRUE(kestrune_.CloseAndWait(window_, &status));
        EXPECT_EQ(status, 0u);
        window_ = nullptr;
    }
    // Kestrune's indicator window, made or not.
    HWND Indicator() {
        for (HWND w : TopWindowsOf(kestrune_.Id(), MUTE_INDICATOR_CLASS))
            return w;
        return nullptr;
    }
    bool Shown() { return IsWindowVisible(Indicator()) != FALSE; }
    // Opens the tray menu and chooses "Show Mute Indicator" with the keys,
    // as a user does.
    void ChooseShowMuteIndicator() {
        ASSERT_TRUE(ChooseTrayMenuItem(window_, kestrune_.Id(), IDM_INDICATOR));
    }
    // A script's command, to its end.
    void Command(const std::string& arguments, DWORD expected) {
        KestruneProcess command;
        ASSERT_TRUE(command.Start(install_.Path(), SW_SHOWNORMAL, arguments));
        DWORD status = 99;
        ASSERT_TRUE(command.WaitForExit(COMMAND_TIMEOUT_MS, &status));
        EXPECT_EQ(status, expected) << arguments << ": " << command.Output();
    }
    // Where the indicator belongs, as this program reads the work area and
    // the screen's resolution.
    static RECT Corner() {
        RECT workArea;
        SystemParametersInfoA(SPI_GETWORKAREA, 0, &workArea, 0);
        HDC screen = GetDC(nullptr);
        int dpi = GetDeviceCaps(screen, LOGPIXELSY);
        ReleaseDC(nullptr, screen);
        return IndicatorRect(workArea, dpi);
    }

    KestruneProcess kestrune_;
    HWND window_ = nullptr;
};

} // namespace

TEST_F(MuteIndicatorJourney, AUserWhoNeverSwitchesItOnMeetsNoIndicatorAndTheSameFile) {
    StartAndClose();
    EXPECT_EQ(ReadFileBytes(config_), DEFAULT_CONFIG_TEXT);
    const std::string locks = ConfigText({{DESK_MIC, false, 100, true, true}});
    ASSERT_TRUE(WriteFileBytes(config_, locks));
    StartAndClose();
    EXPECT_EQ(ReadFileBytes(config_), locks);
}

TEST_F(MuteIndicatorJourney, SwitchedOnItShowsWhileMutedInTheCornerOverOthersWithoutFocusOrClicks) {
    ASSERT_TRUE(WriteFileBytes(config_, ConfigText({{DESK_MIC, false, 100, true, false}})));
    window_ = Start(kestrune_);
    ASSERT_NE(window_, nullptr);
    ASSERT_TRUE(LoopPassesGoneBy(window_));
    ChooseShowMuteIndicator();
    // On, but the device is held unmuted: nothing to see.
    ASSERT_TRUE(LoopPassesGoneBy(window_));
    EXPECT_FALSE(Shown());

    // A window of another program has the focus, where the indicator will
    // stand.
    Target target(Corner());
    ASSERT_TRUE(WaitUntil([&] { return GetForegroundWindow() == target.Window(); }));
    Command("/mute", 0);
    ASSERT_TRUE(WaitUntil([&] { return Shown(); }));
    HWND indicator = Indicator();
    RECT place = ScreenRectOf(indicator);
    RECT corner = Corner();
    EXPECT_TRUE(EqualRect(&place, &corner));
    EXPECT_EQ(GetForegroundWindow(), target.Window()) << "the focus stays where it was";
    EXPECT_TRUE(Above(indicator, target.Window())) << "over the window that has the focus";
    LONG_PTR exStyle = GetWindowLongPtrA(indicator, GWL_EXSTYLE);
    EXPECT_TRUE(exStyle & WS_EX_TOPMOST);
    EXPECT_TRUE(exStyle & WS_EX_TOOLWINDOW) << "no taskbar button, not in Alt+Tab";
    EXPECT_FALSE(exStyle & WS_EX_APPWINDOW);

    // A click on it reaches the window below, which keeps the focus.
    clicksOnTarget = 0;
    ClickAt(CentreOf(place));
    EXPECT_TRUE(WaitUntil([] {
        Target::Pump();
        return clicksOnTarget == 1;
    }));
    EXPECT_EQ(GetForegroundWindow(), target.Window());
    EXPECT_TRUE(Shown());

    // Unmuted, it goes; muted by the key's own way, it comes back.
    Command("/unmute", 1);
    EXPECT_TRUE(WaitUntil([&] { return !Shown(); }));
    Command("/toggle", 0);
    EXPECT_TRUE(WaitUntil([&] { return Shown(); }));

    Close();
    std::string saved = ReadFileBytes(config_);
    EXPECT_EQ(saved.find("[default]\r\nconfiguredLocks=1\r\nindicator=true\r\n"), 0u) << saved;

    // The next start shows it at once; switched off, it goes, and so does
    // its key.
    window_ = Start(kestrune_);
    ASSERT_NE(window_, nullptr);
    EXPECT_TRUE(WaitUntil([&] { return Shown(); }));
    ChooseShowMuteIndicator();
    EXPECT_TRUE(WaitUntil([&] { return !Shown(); }));
    Close();
    EXPECT_EQ(ReadFileBytes(config_), ConfigText({{DESK_MIC, false, 100, true, true}}));
}
