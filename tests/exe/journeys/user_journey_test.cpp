// A new user's first sessions with the real Kestrune.exe, driven with real
// mouse and keyboard input on the virtual display; the devices are checked
// in the simulated mixer and config.ini through its bytes.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "core/device_lock.h"
#include "sim/sim_mixer.h"
#include "tests/support/fresh_install.h"
#include "tests/support/kestrune_windows.h"
#include "tests/support/sim_log.h"

namespace {

const char DESK_MIC[] = "Desk Microphone";
const char HEADSET_MIC[] = "USB Headset Mic";
const char LINE_IN[] = "Line In";
const int HEADSET = 1;
const int HEADSET_START_LEVEL = 30000; // 46 %
const int SLIDER_TARGET = 57;
// A drag lands within a step or two of where the pointer let go.
const int DRAG_TOLERANCE = 3;

class UserJourney : public FreshInstall {
  protected:
    void SetUp() override {
        FreshInstall::SetUp();
        SimAddDevice(DESK_MIC);
        SimAddDevice(HEADSET_MIC);
        SimAddDevice(LINE_IN);
        SimSetVolume(HEADSET, HEADSET_START_LEVEL);
    }
};

} // namespace

TEST_F(UserJourney, FirstSessionAddsALockHoldsItAndTheNextSessionBringsItBack) {
    ASSERT_FALSE(FileExists(config_));
    int held = 0;
    {
        SCOPED_TRACE("first session");
        KestruneProcess kestrune;
        ASSERT_TRUE(kestrune.Start(install_.Path()));
        HWND window = kestrune.WaitForMainWindow(START_TIMEOUT_MS);
        ASSERT_NE(window, nullptr);
        MainControls main = FindMainControls(window);

        // Welcome page, and the file made with its default content.
        EXPECT_EQ(TabTexts(main.tabs), Strip({"[ Welcome ]", "+"}));
        EXPECT_TRUE(IsWindowVisible(main.welcome));
        EXPECT_EQ(WindowText(main.welcome).rfind(WELCOME_START, 0), 0u) << WindowText(main.welcome);
        EXPECT_FALSE(IsWindowVisible(main.volumeGroup));
        EXPECT_FALSE(IsWindowVisible(main.closeTab));
        // The window is shown before the configuration is read.
        EXPECT_TRUE(WaitUntil([&] { return ReadFileBytes(config_) == DEFAULT_CONFIG_TEXT; }))
            << ReadFileBytes(config_);

        // "+", pick the headset, OK.
        std::string failure;
        ASSERT_TRUE(AddLockWithThePicker(main, kestrune.Id(), HEADSET, &failure)) << failure;
        ASSERT_TRUE(WaitUntil([&] { return TabCount(main.tabs) == 2; }));
        EXPECT_EQ(TabTexts(main.tabs), Strip({HEADSET_MIC, "+"}));
        EXPECT_EQ(SelectedTab(main.tabs), 0);
        EXPECT_TRUE(IsWindowVisible(main.volumeGroup));
        // The button is placed as the selected tab is painted.
        EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(main.closeTab) != FALSE; }));
        SimDeviceInfo headset;
        SimGetDevice(HEADSET, &headset);
        EXPECT_EQ(headset.openHandles, 1);
        // A new lock follows the device until its volume lock is on.
        EXPECT_EQ(WindowText(main.volumeValue), std::to_string(PercentOf(HEADSET_START_LEVEL)));
        EXPECT_FALSE(IsWindowEnabled(main.slider));
        EXPECT_FALSE(IsChecked(main.volumeLock));

        // The greyed slider does not move the device.
        unsigned long long mark = SimLogEnd();
        DragSliderTo(main, 90);
        EXPECT_EQ(SimGetVolume(HEADSET), static_cast<DWORD>(HEADSET_START_LEVEL));

        // Switching the volume lock on writes nothing yet.
        ClickControl(main.volumeLock);
        ASSERT_TRUE(WaitUntil([&] { return IsChecked(main.volumeLock); }));
        EXPECT_TRUE(IsWindowEnabled(main.slider));
        EXPECT_TRUE(SimWritesSince(mark, kestrune.Id()).empty());

        // Dragging the slider writes the device as it goes.
        DragSliderTo(main, SLIDER_TARGET);
        held = static_cast<int>(SendMessageA(main.slider, TBM_GETPOS, 0, 0));
        EXPECT_NEAR(held, SLIDER_TARGET, DRAG_TOLERANCE);
        ASSERT_TRUE(WaitUntil([&] { return SimGetVolume(HEADSET) == DWORD(PercentToLevel(held)); }))
            << "device at " << SimGetVolume(HEADSET) << ", slider at " << held;
        EXPECT_EQ(WindowText(main.volumeValue), std::to_string(held));
        MixerToolRun toolSays = RunMixerTool("get 1 volume");
        ASSERT_EQ(toolSays.status, 0u) << toolSays.err;
        EXPECT_EQ(toolSays.out, std::to_string(PercentToLevel(held)) + "\r\n")
            << "as the mixer tool reads it";
        // The slider's scroll messages pass through the tab control on their
        // way to the main window; the strip must not scroll away from them.
        RECT lockTab = TabScreenRect(main.tabs, 0);
        EXPECT_GT(lockTab.right - lockTab.left, 20) << "the lock's tab left the strip";
        EXPECT_TRUE(IsWindowVisible(main.closeTab));

        // Another program lowers the volume: the held level comes back.
        ASSERT_EQ(RunMixerTool("set 1 volume 20000").status, 0u);
        EXPECT_TRUE(WaitUntil([&] { return SimGetVolume(HEADSET) == DWORD(PercentToLevel(held)); }))
            << "device left at " << SimGetVolume(HEADSET);

        // Mute lock on, then the device muted from the page.
        ClickControl(main.muteLock);
        ASSERT_TRUE(WaitUntil([&] { return IsChecked(main.muteLock); }));
        ASSERT_TRUE(IsWindowEnabled(main.muted));
        ClickControl(main.muted);
        ASSERT_TRUE(WaitUntil([&] { return IsChecked(main.muted); }));
        EXPECT_TRUE(WaitUntil([&] { return SimGetMute(HEADSET) == 1; }));

        // Another program unmutes it: muted again.
        ASSERT_EQ(RunMixerTool("set 1 mute 0").status, 0u);
        EXPECT_TRUE(WaitUntil([&] { return SimGetMute(HEADSET) != 0; }));
        EXPECT_TRUE(IsChecked(main.muted));

        DWORD status = 99;
        ASSERT_TRUE(CloseByCloseBoxAndWait(kestrune, window, &status)) << "did not end";
        EXPECT_EQ(status, 0u);
        EXPECT_EQ(ReadFileBytes(config_), ConfigText({{HEADSET_MIC, true, held, true, true}}, 1));
    }
    {
        SCOPED_TRACE("second session");
        // Meanwhile the device drifted; the lock puts it back at once.
        SimSetVolume(HEADSET, 1000);
        SimSetMute(HEADSET, 0);
        KestruneProcess kestrune;
        ASSERT_TRUE(kestrune.Start(install_.Path()));
        HWND window = kestrune.WaitForMainWindow(START_TIMEOUT_MS);
        ASSERT_NE(window, nullptr);
        MainControls main = FindMainControls(window);
        // The window is shown before the configuration is read.
        EXPECT_TRUE(WaitUntil([&] { return TabTexts(main.tabs) == Strip({HEADSET_MIC, "+"}); }));
        EXPECT_EQ(TabTexts(main.tabs), Strip({HEADSET_MIC, "+"}));
        EXPECT_TRUE(IsChecked(main.volumeLock));
        EXPECT_TRUE(IsChecked(main.muteLock));
        EXPECT_TRUE(IsChecked(main.muted));
        EXPECT_EQ(SendMessageA(main.slider, TBM_GETPOS, 0, 0), held);
        EXPECT_EQ(WindowText(main.volumeValue), std::to_string(held));
        EXPECT_TRUE(
            WaitUntil([&] { return SimGetVolume(HEADSET) == DWORD(PercentToLevel(held)); }));
        EXPECT_TRUE(WaitUntil([&] { return SimGetMute(HEADSET) != 0; }));

        // Closing its tab gives the welcome page back and lets the device go.
        ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(main.closeTab) != FALSE; }));
        ClickControl(main.closeTab);
        ASSERT_TRUE(
            WaitUntil([&] { return TabCount(main.tabs) == 2 && IsWindowVisible(main.welcome); }));
        EXPECT_EQ(TabTexts(main.tabs), Strip({"[ Welcome ]", "+"}));
        EXPECT_FALSE(IsWindowVisible(main.volumeGroup));
        EXPECT_FALSE(IsWindowVisible(main.closeTab));
        SimDeviceInfo headset;
        SimGetDevice(HEADSET, &headset);
        EXPECT_EQ(headset.openHandles, 0);
        ASSERT_EQ(RunMixerTool("set 1 mute 0").status, 0u);
        ASSERT_TRUE(LoopPassesGoneBy(main.window));
        EXPECT_EQ(SimGetMute(HEADSET), 0u) << "a closed lock still holds the mute switch";

        // Alt+F4 ends it like the close box; the old section stays behind.
        PressChord({VK_MENU}, VK_F4);
        DWORD status = 99;
        ASSERT_TRUE(kestrune.WaitForExit(EXIT_TIMEOUT_MS, &status)) << "Alt+F4 did not end it";
        EXPECT_EQ(status, 0u);
        EXPECT_EQ(ReadFileBytes(config_), ConfigText({{HEADSET_MIC, true, held, true, true}}, 0));
    }
}

TEST_F(UserJourney, MinimisedToTheTrayItComesBackWhenStartedAgain) {
    KestruneProcess first;
    ASSERT_TRUE(first.Start(install_.Path()));
    HWND window = first.WaitForMainWindow(START_TIMEOUT_MS);
    ASSERT_NE(window, nullptr);
    RECT before = ScreenRectOf(window);

    POINT minimise = NonClientPoint(window, HTMINBUTTON);
    ASSERT_GE(minimise.x, 0) << "no minimise button found";
    ClickAt(minimise);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindowVisible(window); }))
        << "minimising did not hide it";
    EXPECT_TRUE(LoopPassesGoneBy(window)) << "hiding ended the program";
    DWORD status = 99;
    EXPECT_FALSE(first.WaitForExit(0, &status)) << "hiding ended the program";

    KestruneProcess second;
    ASSERT_TRUE(second.Start(install_.Path()));
    ASSERT_TRUE(second.WaitForExit(EXIT_TIMEOUT_MS, &status)) << "the second start did not end";
    EXPECT_EQ(status, 0u);
    EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(window); }));
    EXPECT_FALSE(IsIconic(window));
    EXPECT_EQ(GetForegroundWindow(), window);
    RECT after = ScreenRectOf(window);
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.top, before.top);
    EXPECT_EQ(after.right - after.left, before.right - before.left);

    ASSERT_TRUE(CloseByCloseBoxAndWait(first, window, &status)) << "did not end";
    EXPECT_EQ(status, 0u);
    // Nothing changed, so the profile functions left the file alone.
    EXPECT_EQ(ReadFileBytes(config_), DEFAULT_CONFIG_TEXT);
}
