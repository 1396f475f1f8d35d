// Push to talk in the real Kestrune.exe with real key input: held down, the
// talk key holds the two mute-locked devices unmuted and leaves the device
// without a mute lock alone; let go, they are held muted again; an outside
// unmute is undone before and after; held while the devices are held
// unmuted, it does nothing.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "sim/sim_mixer.h"
#include "tests/support/kestrune_windows.h"
#include "tests/support/sim_log.h"
#include "tests/support/tray_probe.h"

namespace {

const char DESK_MIC[] = "Desk Microphone";
const char HEADSET_MIC[] = "USB Headset Mic";
const char LINE_IN[] = "Line In";
const WORD CTRL_ALT_T = (HOTKEYF_CONTROL | HOTKEYF_ALT) << 8 | 'T';
const std::vector<WORD> TALK_KEYS = {VK_CONTROL, VK_MENU, 'T'};
// Long enough for many mute polls while the key is down.
const int HOLD_MS = 600;

bool BothMuted() {
    return SimGetMute(0) != 0 && SimGetMute(1) != 0;
}

bool BothUnmuted() {
    return SimGetMute(0) == 0 && SimGetMute(1) == 0;
}

class TalkKeyJourney : public ::testing::Test {
  protected:
    void SetUp() override {
        SimReset();
        SimAddDevice(DESK_MIC);
        SimAddDevice(HEADSET_MIC);
        SimAddDevice(LINE_IN);
        config_ = install_.File("config.ini");
        // Two mute locks held muted, and a volume lock alone on Line In.
        std::string config = ConfigText({{DESK_MIC, false, 100, true, true},
                                         {HEADSET_MIC, false, 100, true, true},
                                         {LINE_IN, true, 50, false, false}});
        ASSERT_TRUE(WriteFileBytes(
            config_, WithDefaultLine(config, "talkHotkey=" + std::to_string(CTRL_ALT_T))));
        ASSERT_TRUE(kestrune_.Start(install_.Path()));
        window_ = kestrune_.WaitForMainWindow(START_TIMEOUT_MS);
        ASSERT_NE(window_, nullptr);
        main_ = FindMainControls(window_);
        ASSERT_TRUE(WaitUntil([&] { return IconInTray(window_); }));
        ASSERT_TRUE(WaitUntil(BothMuted));
        ASSERT_TRUE(WaitUntil([] { return PercentOf(SimGetVolume(2)) == 50; }));
        lineInLevel_ = SimGetVolume(2);
    }
    void TearDown() override {
        // A key must never stay down for the programs after this one.
        LetKeysGo(TALK_KEYS);
        if (window_ && IsWindow(window_)) {
            DWORD status = 99;
            EXPECT_TRUE(kestrune_.CloseAndWait(window_, &status));
        }
    }
    // A click on the window's empty strip end: it has the keyboard focus.
    void Focus() {
        RECT plus = TabScreenRect(main_.tabs, TabCount(main_.tabs) - 1);
        ClickAt({(plus.right + ScreenRectOf(window_).right) / 2, CentreOf(plus).y});
    }
    // The writes of Kestrune to Line In's mute switch since the mark.
    size_t LineInMuteWritesSince(unsigned long long mark) {
        SimDeviceInfo info = {};
        SimGetDevice(2, &info);
        size_t writes = 0;
        for (const SimEvent& event : SimWritesSince(mark, kestrune_.Id()))
            writes += event.device == 2 && event.control == info.muteId;
        return writes;
    }

    InstallDir install_;
    std::string config_;
    KestruneProcess kestrune_;
    HWND window_ = nullptr;
    MainControls main_ = {};
    DWORD lineInLevel_ = 0;
};

TEST_F(TalkKeyJourney, HeldDownTheMuteLockedDevicesAreHeldUnmutedAndLetGoHeldMutedAgain) {
    unsigned long long mark = SimLogEnd();
    // Another program unmutes the desk mic: undone, the talk key up.
    ASSERT_TRUE(SetFromOutside(0, "mute", 0));
    ASSERT_TRUE(WaitUntil(BothMuted)) << "the unmute before was not undone";
    Focus();
    HoldKeysDown(TALK_KEYS);
    ASSERT_TRUE(WaitUntil(BothUnmuted)) << "the talk key held down did not unmute";
    // Still held: several polls read the key down, and an outside mute is
    // undone, since the devices are held unmuted now.
    ASSERT_TRUE(SetFromOutside(1, "mute", 1));
    EXPECT_TRUE(WaitUntil(BothUnmuted)) << "the mute while talking was not undone";
    Sleep(HOLD_MS);
    EXPECT_TRUE(BothUnmuted()) << "muted again while the key was still down";

    LetKeysGo(TALK_KEYS);
    ASSERT_TRUE(WaitUntil(BothMuted)) << "let go, the devices were not muted again";
    // Another program unmutes the headset: undone, as before the key.
    ASSERT_TRUE(SetFromOutside(1, "mute", 0));
    EXPECT_TRUE(WaitUntil(BothMuted)) << "the unmute after was not undone";

    // Line In, without a mute lock, was never touched.
    EXPECT_EQ(SimGetMute(2), 0u);
    EXPECT_EQ(SimGetVolume(2), lineInLevel_);
    EXPECT_EQ(LineInMuteWritesSince(mark), 0u);
}

TEST_F(TalkKeyJourney, HeldWhileTheDevicesAreHeldUnmutedItDoesNothing) {
    // The mute key unmutes both: held unmuted.
    Focus();
    PressChord({VK_CONTROL, VK_MENU, VK_SHIFT}, 'M');
    ASSERT_TRUE(WaitUntil(BothUnmuted));

    unsigned long long mark = SimLogEnd();
    HoldKeysDown(TALK_KEYS);
    Sleep(HOLD_MS);
    LetKeysGo(TALK_KEYS);
    // Passes of the loop have gone by since the release: it would have acted.
    ASSERT_TRUE(LoopPassesGoneBy(window_));
    ASSERT_TRUE(LoopPassesGoneBy(window_));
    EXPECT_TRUE(BothUnmuted());
    EXPECT_TRUE(SimWritesSince(mark, kestrune_.Id()).empty())
        << SimWritesSince(mark, kestrune_.Id()).size() << " writes";

    // The key did reach the program: muted by the mute key, it talks again.
    PressChord({VK_CONTROL, VK_MENU, VK_SHIFT}, 'M');
    ASSERT_TRUE(WaitUntil(BothMuted));
    HoldKeysDown(TALK_KEYS);
    EXPECT_TRUE(WaitUntil(BothUnmuted));
    LetKeysGo(TALK_KEYS);
    EXPECT_TRUE(WaitUntil(BothMuted));
}

} // namespace
