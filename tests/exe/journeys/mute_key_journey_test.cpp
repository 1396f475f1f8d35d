// Journeys through the real Kestrune.exe's mute key at its start: the key
// works while a box of the start is up, a window closed under that box
// leaves no false line behind, and a stored key without Ctrl or Alt is not
// taken from every program.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <string>

#include "sim/sim_mixer.h"
#include "tests/support/kestrune_windows.h"

namespace {

const char DESK_MIC[] = "Desk Microphone";
const char LATE_HEADSET[] = "Bluetooth Headset";
const WORD MUTE_MODIFIERS = MOD_CONTROL | MOD_ALT | MOD_SHIFT;
const int PROBE_ID = 0x4B4B;

// Whether any program could take the key now: this test program can.
bool KeyIsFree(UINT modifiers, UINT key) {
    if (!RegisterHotKey(nullptr, PROBE_ID, modifiers, key))
        return false;
    UnregisterHotKey(nullptr, PROBE_ID);
    return true;
}

class MuteKeyJourney : public ::testing::Test {
  protected:
    void SetUp() override {
        SimReset();
        SimAddDevice(DESK_MIC);
        config_ = install_.File("config.ini");
    }
    void TearDown() override {
        if (window_ && IsWindow(window_)) {
            DWORD status = 99;
            EXPECT_TRUE(kestrune_.CloseAndWait(window_, &status));
        }
    }
    void Start(const std::string& config) {
        ASSERT_TRUE(WriteFileBytes(config_, config));
        ASSERT_TRUE(kestrune_.Start(install_.Path()));
        window_ = kestrune_.WaitForMainWindow(START_TIMEOUT_MS);
        ASSERT_NE(window_, nullptr);
    }
    // The desk mic held unmuted, and a lock for a headset not plugged in: the
    // start shows its "not found" box, and the load waits for it.
    void StartWithABox(const std::string& settings) {
        std::string config = ConfigText(
            {{DESK_MIC, false, 100, true, false}, {LATE_HEADSET, true, 60, false, false}});
        config.insert(config.find("\r\n") + 2, settings);
        Start(config);
        box_ = WaitForMessageBox(kestrune_.Id(), START_TIMEOUT_MS);
        ASSERT_NE(box_, nullptr);
        EXPECT_EQ(WaitForBoxText(box_, REACT_TIMEOUT_MS).text,
                  "Previously configured device not found!\r\n\"Bluetooth Headset\"");
    }

    InstallDir install_;
    std::string config_;
    KestruneProcess kestrune_;
    HWND window_ = nullptr;
    HWND box_ = nullptr;
};

TEST_F(MuteKeyJourney, TheKeyWorksWhileTheBoxOfTheStartIsUp) {
    // Alt+K: a key of one modifier, as typed with one hand.
    const WORD ALT_K = HOTKEYF_ALT << 8 | 'K';
    StartWithABox("muteHotkey=" + std::to_string(ALT_K) + "\r\n");
    EXPECT_FALSE(KeyIsFree(MOD_ALT, 'K')) << "not registered while the box is up";
    // The desk mic's lock, posted before the box, holds it.
    ASSERT_TRUE(WaitUntil([] {
        SimDeviceInfo info = {};
        return SimGetDevice(0, &info) == 0 && info.openHandles > 0;
    }));
    // Pressed once the box has the keyboard. Under Wine a key sent just as
    // the box has taken the focus is sometimes lost (seen in about one start
    // of three: that press does nothing at all, the next one works, and none
    // is lost once the box has had the focus for a while), so a press
    // without effect is pressed again.
    ASSERT_TRUE(WaitUntil([&] { return GetForegroundWindow() == box_; }));
    const int PRESSES = 3;
    const int PRESS_EFFECT_MS = 2000;
    bool muted = false;
    for (int press = 0; press < PRESSES && !muted; ++press) {
        PressChord({VK_MENU}, 'K');
        muted = WaitUntil([] { return SimGetMute(0) != 0; }, PRESS_EFFECT_MS);
    }
    EXPECT_TRUE(muted) << "the key did not mute";
    EXPECT_TRUE(IsWindow(box_)) << "the box is still up";
    AnswerMessageBox(box_);
}

TEST_F(MuteKeyJourney, AWindowClosedWhileTheBoxOfTheStartIsUpEndsWithoutAFalseLine) {
    StartWithABox("");
    PostMessageA(window_, WM_CLOSE, 0, 0);
    // The box goes with the window's end, or is answered.
    DWORD status = 99;
    bool ended = WaitUntil([&] {
        if (HWND box = WaitForMessageBox(kestrune_.Id(), 0))
            AnswerMessageBox(box);
        return kestrune_.WaitForExit(0, &status);
    });
    ASSERT_TRUE(ended);
    window_ = nullptr;
    EXPECT_EQ(status, 0u);
    EXPECT_EQ(kestrune_.Output().find("Mute hotkey"), std::string::npos) << kestrune_.Output();
}

TEST_F(MuteKeyJourney, AStoredKeyWithoutCtrlOrAltIsNotTakenAndTheDefaultKeyIs) {
    const std::string config = "[default]\r\nconfiguredLocks=0\r\nmuteHotkey=77\r\n";
    Start(config);
    ASSERT_TRUE(LoopPassesGoneBy(window_));
    EXPECT_TRUE(KeyIsFree(0, 'M')) << "M alone is taken from every program";
    EXPECT_FALSE(KeyIsFree(MUTE_MODIFIERS, 'M')) << "the default key is not registered";
    DWORD status = 99;
    ASSERT_TRUE(kestrune_.CloseAndWait(window_, &status));
    window_ = nullptr;
    const char line[] =
        "muteHotkey=77 in config.ini has neither Ctrl nor Alt: the default key is used\r\n";
    std::string output = kestrune_.Output();
    size_t first = output.find(line);
    EXPECT_NE(first, std::string::npos) << output;
    EXPECT_EQ(output.find(line, first + 1), std::string::npos) << output;
    // Treated as not set, not rewritten.
    EXPECT_EQ(ReadFileBytes(config_), config);
}

} // namespace
