// Journeys through what the real Kestrune.exe tells at a glance and does at
// a keystroke: the tray tip as locks change and devices come and go, read
// from the system tray's own tooltip with the mouse over the icon; the mute
// key pressed on the keyboard; the key chosen in its window and kept in
// config.ini; a key another program holds; the icon's muted variant as the
// tray shows it; the balloon and its pace; the page's "Undone:" line.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <string>
#include <vector>

#include "config/program_settings.h"
#include "sim/sim_mixer.h"
#include "tests/support/kestrune_windows.h"
#include "tests/support/sim_log.h"
#include "tests/support/tray_view.h"
#include "tests/support/user_input.h"

namespace {

const char DESK_MIC[] = "Desk Microphone";
const char HEADSET_MIC[] = "USB Headset Mic";
const char LINE_IN[] = "Line In";
const char LATE_HEADSET[] = "Bluetooth Headset";
const char DEFAULT_CONFIG[] = "[default]\r\nconfiguredLocks=0\r\n\r\n";
// At most one balloon a lock in this time.
const DWORD MINUTE_MS = 60000;

// The values the program wrote to the mute control of a device since a mark.
std::vector<DWORD> MuteWritesSince(unsigned long long mark, DWORD processId, int device) {
    SimDeviceInfo info = {};
    SimGetDevice(device, &info);
    std::vector<DWORD> values;
    for (const SimEvent& event : SimWritesSince(mark, processId))
        if (event.device == device && event.control == info.muteId)
            values.push_back(event.value);
    return values;
}

class GlanceJourney : public ::testing::Test {
  protected:
    void SetUp() override {
        SimReset();
        SimAddDevice(DESK_MIC);
        SimAddDevice(HEADSET_MIC);
        SimAddDevice(LINE_IN);
        config_ = install_.File("config.ini");
    }
    void TearDown() override {
        if (window_ && IsWindow(window_)) {
            DWORD status = 99;
            EXPECT_TRUE(kestrune_.CloseAndWait(window_, &status));
        }
    }
    void Start(const std::string& config = "") {
        if (!config.empty()) {
            ASSERT_TRUE(WriteFileBytes(config_, config));
        }
        ASSERT_TRUE(kestrune_.Start(install_.Path()));
        window_ = kestrune_.WaitForMainWindow(START_TIMEOUT_MS);
        ASSERT_NE(window_, nullptr);
        main_ = FindMainControls(window_);
        ASSERT_TRUE(WaitUntil([&] { return IconInTray(window_); }));
    }
    void Close() {
        DWORD status = 99;
        ASSERT_TRUE(kestrune_.CloseAndWait(window_, &status));
        EXPECT_EQ(status, 0u);
        window_ = nullptr;
    }
    // A click on the window's empty strip end: it has the keyboard focus.
    void Focus() {
        RECT plus = TabScreenRect(main_.tabs, TabCount(main_.tabs) - 1);
        ClickAt({(plus.right + ScreenRectOf(window_).right) / 2, CentreOf(plus).y});
    }
    std::string Undone() {
        char text[128] = "";
        SendMessageA(FindControl(window_, IDC_UNDONE), WM_GETTEXT, sizeof text,
                     reinterpret_cast<LPARAM>(text));
        return text;
    }

    InstallDir install_;
    std::string config_;
    KestruneProcess kestrune_;
    HWND window_ = nullptr;
    MainControls main_ = {};
};

TEST_F(GlanceJourney, TheTipTellsWhatIsHeldThroughAChangeOfLocksAnArrivalAndADeparture) {
    Start(ConfigText({{DESK_MIC, true, 60, true, true}, {LATE_HEADSET, true, 40, false, false}}));
    // The box for the headset that is not there yet.
    SeenBox box;
    ASSERT_TRUE(CloseNextMessageBox(kestrune_.Id(), START_TIMEOUT_MS, &box));
    EXPECT_EQ(TipUntil("Kestrune\nDesk Microphone: 60 %, muted\nBluetooth Headset: waiting"),
              "Kestrune\nDesk Microphone: 60 %, muted\nBluetooth Headset: waiting");

    // The headset arrives: its lock holds it.
    ASSERT_EQ(RunMixerTool(std::string("plug \"") + LATE_HEADSET + "\"").status, 0);
    EXPECT_EQ(TipUntil("Kestrune\nDesk Microphone: 60 %, muted\nBluetooth Headset: 40 %"),
              "Kestrune\nDesk Microphone: 60 %, muted\nBluetooth Headset: 40 %");

    // The desk mic's mute lock is switched off on its page.
    ClickTab(main_, 0);
    ClickControl(main_.muteLock);
    ASSERT_TRUE(WaitUntil([&] { return !IsChecked(main_.muteLock); }));
    EXPECT_EQ(TipUntil("Kestrune\nDesk Microphone: 60 %\nBluetooth Headset: 40 %"),
              "Kestrune\nDesk Microphone: 60 %\nBluetooth Headset: 40 %");

    // It goes again.
    ASSERT_EQ(RunMixerTool("unplug 3").status, 0);
    EXPECT_EQ(TipUntil("Kestrune\nDesk Microphone: 60 %\nBluetooth Headset: waiting"),
              "Kestrune\nDesk Microphone: 60 %\nBluetooth Headset: waiting");

    // Both tabs closed: the product's name alone, as before any lock.
    for (int i = 0; i < 2; ++i) {
        ClickTab(main_, 0);
        std::vector<std::string> before = TabTexts(main_.tabs);
        ClickControl(main_.closeTab);
        ASSERT_TRUE(WaitUntil([&] { return TabTexts(main_.tabs) != before; }));
    }
    EXPECT_EQ(TabTexts(main_.tabs)[0], "[ Welcome ]");
    EXPECT_EQ(TipUntil("Kestrune"), "Kestrune");
}

TEST_F(GlanceJourney, TheKeyMutesAndUnmutesEveryMuteLockedDeviceAndNothingElse) {
    Start(ConfigText({{DESK_MIC, false, 100, true, false},
                      {HEADSET_MIC, false, 100, true, true},
                      {LINE_IN, true, 50, false, false}}));
    ASSERT_TRUE(WaitUntil([] { return SimGetMute(1) != 0; }));
    EXPECT_TRUE(WaitUntil([] { return TrayShowsMutedIcon(false); })) << "one is held unmuted";
    // The desk mic is held unmuted: the key mutes both.
    Focus();
    PressChord({VK_CONTROL, VK_MENU, VK_SHIFT}, 'M');
    bool realKey = WaitUntil([] { return SimGetMute(0) != 0; });
    if (!realKey) {
        // This Wine does not turn injected keys into hotkeys: the message the
        // system would send.
        ADD_FAILURE() << "the key pressed on the keyboard did not reach the program";
        PostMessageA(window_, WM_HOTKEY, 1, MAKELPARAM(MOD_CONTROL | MOD_ALT | MOD_SHIFT, 'M'));
    }
    ASSERT_TRUE(WaitUntil([] { return SimGetMute(0) != 0 && SimGetMute(1) != 0; }));
    EXPECT_EQ(SimGetMute(2), 0u);
    EXPECT_EQ(PercentOf(SimGetVolume(0)), 0) << "the volume is left alone";
    EXPECT_TRUE(WaitUntil([] { return TrayShowsMutedIcon(true); })) << "the muted icon";
    // The page shown (Line In's: the last tab added) has no mute lock.
    ClickTab(main_, 0);
    EXPECT_TRUE(WaitUntil([&] { return IsChecked(main_.muted); }));

    // Another program unmutes the desk mic: set back while held muted.
    ASSERT_TRUE(SetFromOutside(0, "mute", 0));
    EXPECT_TRUE(WaitUntil([] { return SimGetMute(0) != 0; }));

    // Pressed again, all are held unmuted.
    Focus();
    PressChord({VK_CONTROL, VK_MENU, VK_SHIFT}, 'M');
    if (!realKey)
        PostMessageA(window_, WM_HOTKEY, 1, MAKELPARAM(MOD_CONTROL | MOD_ALT | MOD_SHIFT, 'M'));
    ASSERT_TRUE(WaitUntil([] { return SimGetMute(0) == 0 && SimGetMute(1) == 0; }));
    EXPECT_EQ(SimGetMute(2), 0u);
    EXPECT_TRUE(WaitUntil([&] { return !IsChecked(main_.muted); }));
    EXPECT_TRUE(WaitUntil([] { return TrayShowsMutedIcon(false); }))
        << TrayIconLook().yellow << " " << TrayIconLook().red;

    // Saved as any change is: the headset, loaded muted, is saved unmuted.
    Close();
    EXPECT_EQ(ReadFileBytes(config_), ConfigText({{DESK_MIC, false, 100, true, false},
                                                  {HEADSET_MIC, false, 100, true, false},
                                                  {LINE_IN, true, 50, false, false}}));
}

TEST_F(GlanceJourney, TheKeyChosenInItsWindowIsSavedAndComesBackANewFileStaysAsItWas) {
    Start();
    Close();
    EXPECT_EQ(ReadFileBytes(config_), DEFAULT_CONFIG);

    Start(ConfigText({{DESK_MIC, false, 100, true, false}}));
    // "Mute Hotkey..." from the tray menu, with the keys.
    ASSERT_TRUE(ChooseTrayMenuItem(window_, kestrune_.Id(), IDM_MUTEHOTKEY));
    HWND dialog = nullptr;
    ASSERT_TRUE(WaitUntil([&] {
        for (HWND w : TopWindowsOf(kestrune_.Id(), "#32770"))
            if (WindowText(w) == "Mute Hotkey")
                dialog = w;
        return dialog != nullptr;
    }));
    HWND hotkey = GetDlgItem(dialog, 100);
    ASSERT_NE(hotkey, nullptr);
    EXPECT_EQ(ClassName(hotkey), "msctls_hotkey32");
    EXPECT_EQ(SendMessageA(hotkey, HKM_GETHOTKEY, 0, 0), DEFAULT_MUTE_HOTKEY);
    // Backspace empties the box (no key: off); then Ctrl+Alt+K, then OK.
    ClickControl(hotkey);
    PressKey(VK_BACK);
    EXPECT_TRUE(WaitUntil([&] { return SendMessageA(hotkey, HKM_GETHOTKEY, 0, 0) == 0; }));
    PressChord({VK_CONTROL, VK_MENU}, 'K');
    const WORD chosen = (HOTKEYF_CONTROL | HOTKEYF_ALT) << 8 | 'K';
    ASSERT_TRUE(WaitUntil([&] { return SendMessageA(hotkey, HKM_GETHOTKEY, 0, 0) == chosen; }));
    ClickControl(GetDlgItem(dialog, IDOK));
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(dialog); }));

    // The new key works, the old one no longer does: both pressed, in turn,
    // and once the new one has muted and the window has answered since, the
    // device was written once, as for one press.
    Focus();
    unsigned long long pressed = SimLogEnd();
    PressChord({VK_CONTROL, VK_MENU, VK_SHIFT}, 'M');
    PressChord({VK_CONTROL, VK_MENU}, 'K');
    EXPECT_TRUE(WaitUntil([] { return SimGetMute(0) != 0; }));
    ASSERT_TRUE(LoopPassesGoneBy(window_));
    EXPECT_EQ(MuteWritesSince(pressed, kestrune_.Id(), 0), std::vector<DWORD>{1})
        << "the old key toggled too";
    Close();
    std::string saved = ReadFileBytes(config_);
    EXPECT_NE(saved.find("muteHotkey=" + std::to_string(chosen) + "\r\n"), std::string::npos)
        << saved;

    // At the next start the key is the one chosen: the lock holds the mic
    // muted as saved, and the key unmutes it.
    SimSetMute(0, 0);
    Start();
    ASSERT_TRUE(WaitUntil([] { return SimGetMute(0) != 0; })) << "not held muted";
    Focus();
    PressChord({VK_CONTROL, VK_MENU}, 'K');
    EXPECT_TRUE(WaitUntil([] { return SimGetMute(0) == 0; })) << "the key chosen did not unmute";
    // A run that did not change the key leaves it in the file as it was.
    Close();
    EXPECT_EQ(ReadFileBytes(config_),
              WithDefaultLine(ConfigText({{DESK_MIC, false, 100, true, false}}),
                              "muteHotkey=" + std::to_string(chosen)));
}

TEST_F(GlanceJourney, AKeyAnotherProgramHoldsIsReportedOnceWithoutABox) {
    // This test program is the other program.
    ASSERT_TRUE(RegisterHotKey(nullptr, 1, MOD_CONTROL | MOD_ALT | MOD_SHIFT, 'M'));
    Start();
    ASSERT_TRUE(LoopPassesGoneBy(window_));
    Sleep(500);
    EXPECT_FALSE(HasMessageBox(kestrune_.Id()));
    std::string output = kestrune_.Output();
    size_t first = output.find("Mute hotkey in use by another program\r\n");
    EXPECT_NE(first, std::string::npos) << output;
    EXPECT_EQ(output.find("Mute hotkey in use", first + 1), std::string::npos) << output;
    Close();
    UnregisterHotKey(nullptr, 1);
    EXPECT_EQ(ReadFileBytes(config_), DEFAULT_CONFIG);
}

TEST_F(GlanceJourney, ABalloonTellsOfAnUndoneChangeAtMostOnceAMinuteWithTheCount) {
    Start(ConfigText({{DESK_MIC, true, 60, false, false}}));
    EXPECT_TRUE(WaitUntil([&] { return Undone() == "Undone: none yet"; })) << Undone();
    // Switched on in the tray menu, with the keys.
    ASSERT_TRUE(ChooseTrayMenuItem(window_, kestrune_.Id(), IDM_NOTIFY));
    Sleep(300);

    BalloonWatch balloons;
    ASSERT_TRUE(SetFromOutside(0, "volume", 65535));
    const char told[] = "Desk Microphone was changed to 100 %; set back to 60 %";
    EXPECT_TRUE(balloons.WaitFor(told, REACT_TIMEOUT_MS));
    EXPECT_TRUE(WaitUntil([&] { return Undone().rfind("Undone: 1 change, last at ", 0) == 0; }))
        << Undone();

    // Two more within the minute: set back, but no balloon yet.
    ASSERT_TRUE(SetFromOutside(0, "volume", 0));
    ASSERT_TRUE(WaitUntil([] { return PercentOf(SimGetVolume(0)) == 60; }));
    ASSERT_TRUE(SetFromOutside(0, "volume", 13107));
    ASSERT_TRUE(WaitUntil([&] { return Undone().rfind("Undone: 3 changes, last at ", 0) == 0; }))
        << Undone();
    const char counted[] =
        "Desk Microphone was changed to 20 %; set back to 60 % (set back 2 times in the last "
        "minute)";
    // No other balloon until the minute since the first is over, then the
    // one with the count.
    EXPECT_TRUE(balloons.WaitFor(counted, MINUTE_MS + 10000));
    EXPECT_EQ(balloons.Texts(), (std::vector<std::string>{told, counted}));
    const BalloonWatch::Shown* first = balloons.Find(told);
    const BalloonWatch::Shown* next = balloons.Find(counted);
    if (first && next) {
        // At most this long between the two showing; the program times its
        // minute from just before the first one.
        printf("the second balloon came at most %lu ms after the first\n",
               next->seenAt - first->lookBefore);
        EXPECT_GE(next->seenAt - first->lookBefore, MINUTE_MS - 100);
    }

    Close();
    EXPECT_NE(ReadFileBytes(config_).find("[default]\r\nconfiguredLocks=1\r\nnotify=true\r\n"),
              std::string::npos)
        << ReadFileBytes(config_);
}

// Off until it is switched on: in a start whose file has no notify line a
// change is not told, and the first one after switching it on is, at once
// (it was not counted into a minute). The switch is saved, read back at
// the next start, and switched off it leaves the file.
TEST_F(GlanceJourney, TheBalloonIsOffByDefaultItsSwitchIsReadBackAndOffLeavesTheFile) {
    const std::string config = ConfigText({{DESK_MIC, true, 60, false, false}});
    Start(config);
    BalloonWatch balloons;
    ASSERT_TRUE(SetFromOutside(0, "volume", 65535));
    ASSERT_TRUE(WaitUntil([&] { return Undone().rfind("Undone: 1 change, last at ", 0) == 0; }))
        << Undone();
    // The command that the menu item sends.
    PostMessageA(window_, WM_COMMAND, IDM_NOTIFY, 0);
    ASSERT_TRUE(LoopPassesGoneBy(window_));
    ASSERT_TRUE(SetFromOutside(0, "volume", 13107));
    const char second[] = "Desk Microphone was changed to 20 %; set back to 60 %";
    EXPECT_TRUE(balloons.WaitFor(second, REACT_TIMEOUT_MS)) << "not told at once";
    EXPECT_EQ(balloons.Texts(), std::vector<std::string>{second});
    Close();
    EXPECT_EQ(ReadFileBytes(config_), WithDefaultLine(config, "notify=true"));

    Start();
    BalloonWatch readBack;
    ASSERT_TRUE(SetFromOutside(0, "volume", 65535));
    EXPECT_TRUE(readBack.WaitFor("Desk Microphone was changed to 100 %; set back to 60 %",
                                 REACT_TIMEOUT_MS))
        << "notify=true was not read";
    PostMessageA(window_, WM_COMMAND, IDM_NOTIFY, 0);
    ASSERT_TRUE(LoopPassesGoneBy(window_));
    Close();
    EXPECT_EQ(ReadFileBytes(config_), config);
}

} // namespace
