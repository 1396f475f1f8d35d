// What the tray tells at a glance and the mute key does at a keystroke: the
// texts of the tip, the balloon and the page's "Undone:" line, the balloon's
// pace, the key's choice, and the main window carrying them out with the
// simulated mixer.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "config/program_settings.h"
#include "core/device_lock.h"
#include "core/process_handles.h"
#include "sim/sim_mixer.h"
#include "tests/support/captured_output.h"
#include "tests/support/import_patch.h"
#include "tests/support/main_window_fixture.h"
#include "tests/support/outside_program.h"
#include "tests/support/tray_calls.h"
#include "ui/controls.h"
#include "ui/lock_notice.h"
#include "ui/lock_page.h"
#include "ui/lock_tabs.h"
#include "ui/mute_key.h"
#include "ui/timers.h"
#include "ui/tray_icon.h"

namespace {

const LONG SIXTY = PercentToLevel(60);

DeviceLock Lock(const char* name, DWORD flags, LONG volume, LONG mute, bool connected = true) {
    DeviceLock lock = {};
    lstrcpynA(lock.deviceName, name, DEVICE_NAME_SIZE);
    lock.flags = flags | LOCK_ACTIVE;
    lock.lockedVolume = volume;
    lock.lockedMute = mute;
    lock.waveInId = connected ? 0 : NO_WAVE_IN;
    // A connected device's mixer is open: its lock holds it.
    lock.mixer = connected ? reinterpret_cast<HMIXER>(1) : nullptr;
    return lock;
}

std::string Tip(const std::vector<DeviceLock>& locks, UINT codePage = CP_ACP) {
    std::vector<const DeviceLock*> order;
    for (const DeviceLock& lock : locks)
        order.push_back(&lock);
    char tip[TRAY_TIP_SIZE];
    FormatTrayTip(order.data(), static_cast<int>(order.size()), codePage, tip);
    return tip;
}

TEST(TrayTip, OneLinePerLockInTheGivenOrder) {
    EXPECT_EQ(Tip({}), "Kestrune");
    EXPECT_EQ(Tip({Lock("Desk Mic", LOCK_VOLUME | LOCK_MUTE, SIXTY, LOCKED_MUTED)}),
              "Kestrune\nDesk Mic: 60 %, muted");
    EXPECT_EQ(Tip({Lock("Line In", LOCK_MUTE, 0, 0), Lock("USB", LOCK_VOLUME, 65535, 0),
                   Lock("Cam", 0, SIXTY, 1), Lock("Gone", LOCK_VOLUME, SIXTY, 0, false)}),
              "Kestrune\nLine In: unmuted\nUSB: 100 %\nCam: not held\nGone: waiting");
}

TEST(TrayTip, ATextTooLongForTheTipIsCutAndEndsWithDots) {
    // Five lines of 31-character names: far more than 127 characters.
    std::vector<DeviceLock> locks;
    for (char c = 'A'; c < 'F'; ++c)
        locks.push_back(Lock(std::string(31, c).c_str(), LOCK_VOLUME, SIXTY, 0));
    std::string tip = Tip(locks);
    ASSERT_EQ(tip.size(), 127u);
    EXPECT_EQ(tip.substr(124), "...");
    EXPECT_EQ(tip.substr(0, 48), "Kestrune\n" + std::string(31, 'A') + ": 60 %\nB");

    std::vector<DeviceLock> fits = {Lock(std::string(31, 'n').c_str(), LOCK_VOLUME, SIXTY, 0),
                                    Lock(std::string(31, 'o').c_str(), LOCK_VOLUME, SIXTY, 0),
                                    Lock(std::string(31, 'p').c_str(), LOCK_VOLUME, SIXTY, 0)};
    // 8 + 3 * (1 + 31 + 6) = 122: whole, no dots.
    EXPECT_EQ(Tip(fits).size(), 122u);
    EXPECT_EQ(Tip(fits).find("..."), std::string::npos);
    fits.push_back(Lock("abc", LOCK_MUTE, 0, 0)); // + 1 + 3 + 2 + 7 = 135
    EXPECT_EQ(Tip(fits).size(), 127u);
    EXPECT_EQ(Tip(fits).substr(119), "0 %\na...");
}

TEST(TrayTip, TheCutNeverLeavesHalfADoubleByteCharacter) {
    // In code page 932, 0x82 0xA0 is one character: names of them put a
    // character across the cut at byte 124.
    std::vector<DeviceLock> locks;
    std::string wide;
    for (int i = 0; i < 15; ++i)
        wide += "\x82\xA0";
    for (int i = 0; i < 4; ++i)
        locks.push_back(Lock(i == 0 ? "ABCDE" : wide.c_str(), LOCK_VOLUME, SIXTY, 0));
    // 8 + (1 + 5 + 6) = 20, then lines of 1 + 30 + 6 bytes: the last line's
    // characters start at 95, 97, ... 123, so that a cut at 124 would cut
    // the last of them in two.
    std::string tip = Tip(locks, 932);
    EXPECT_EQ(tip.size(), 126u);
    EXPECT_EQ(tip.substr(tip.size() - 3), "...");
    std::string kept = tip.substr(0, tip.size() - 3);
    // No lone lead byte before the dots.
    size_t i = 0;
    while (i < kept.size())
        i += IsDBCSLeadByteEx(932, static_cast<BYTE>(kept[i])) ? 2 : 1;
    EXPECT_EQ(i, kept.size());
}

TEST(UndoneLine, SaysNoneYetThenTheCountAndTheLastTime) {
    SYSTEMTIME at = {};
    at.wHour = 14;
    at.wMinute = 2;
    at.wSecond = 31;
    struct Case {
        unsigned count;
        const char* text;
    } cases[] = {{0, "Undone: none yet"},
                 {1, "Undone: 1 change, last at 14:02:31"},
                 {12, "Undone: 12 changes, last at 14:02:31"}};
    for (const Case& c : cases) {
        char text[UNDONE_LINE_SIZE];
        FormatUndoneLine(c.count, at, false, text);
        EXPECT_STREQ(text, c.text);
    }
    at.wHour = 9;
    at.wMinute = 5;
    at.wSecond = 7;
    char text[UNDONE_LINE_SIZE];
    FormatUndoneLine(3, at, false, text);
    EXPECT_STREQ(text, "Undone: 3 changes, last at 09:05:07");
}

TEST(Balloon, TellsWhatWasChangedAndWhatItWasSetBackTo) {
    struct Case {
        UndoneChange change;
        unsigned count;
        const char* text;
    } cases[] = {
        {{0, false, 65535, SIXTY}, 1, "Desk Mic was changed to 100 %; set back to 60 %"},
        {{0, true, 0, LOCKED_MUTED}, 1, "Desk Mic was unmuted; muted again"},
        {{0, true, 1, 0}, 1, "Desk Mic was muted; unmuted again"},
        {{0, false, 0, SIXTY},
         12,
         "Desk Mic was changed to 0 %; set back to 60 % (set back 12 times in the last minute)"},
    };
    for (const Case& c : cases) {
        char text[BALLOON_TEXT_SIZE];
        FormatBalloonText("Desk Mic", c.change, c.count, text);
        EXPECT_STREQ(text, c.text);
    }
}

TEST(Balloon, AtMostOneAMinuteAndTheChangesMeanwhileCountIntoTheNext) {
    BalloonPace pace = {};
    const DWORD start = 0xFFFFF000; // the tick count wraps within the minute
    EXPECT_EQ(PaceUndone(pace, start), 1u);
    EXPECT_EQ(PaceUndone(pace, start + 10), 0u);
    EXPECT_EQ(PaceUndone(pace, start + 20000), 0u);
    EXPECT_EQ(PaceWaiting(pace, start + BALLOON_INTERVAL_MS - 1), 0u);
    EXPECT_EQ(PaceWaiting(pace, start + BALLOON_INTERVAL_MS), 2u);
    EXPECT_EQ(PaceWaiting(pace, start + BALLOON_INTERVAL_MS + 1), 0u) << "told twice";
    // Within the minute after that balloon: counted, then told with the next.
    EXPECT_EQ(PaceUndone(pace, start + BALLOON_INTERVAL_MS + 5), 0u);
    EXPECT_EQ(PaceUndone(pace, start + 2 * BALLOON_INTERVAL_MS), 2u);
    // A quiet minute: the next change is told at once.
    EXPECT_EQ(PaceUndone(pace, start + 4 * BALLOON_INTERVAL_MS), 1u);
}

TEST(MuteKey, MutesAllWhenAnyIsHeldUnmutedElseUnmutesAll) {
    DeviceLock none = Lock("a", LOCK_VOLUME, 0, 0);
    DeviceLock closed = Lock("b", LOCK_MUTE, 0, 0);
    closed.flags &= ~LOCK_ACTIVE; // a closed tab keeps its flags
    DeviceLock muted = Lock("c", LOCK_MUTE, 0, LOCKED_MUTED);
    DeviceLock unmuted = Lock("d", LOCK_MUTE, 0, 0);
    DeviceLock waitingUnmuted = Lock("e", LOCK_MUTE, 0, 0, false);
    struct Case {
        std::vector<DeviceLock> table;
        bool mutes;
    } cases[] = {
        {{}, false},
        {{none, closed}, false},
        {{none, muted}, false},
        {{muted, unmuted}, true},
        {{muted, closed}, false},
        {{muted, waitingUnmuted}, true},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        int count = static_cast<int>(c.table.size());
        EXPECT_EQ(MuteKeyMutes(c.table.data(), count), c.mutes) << i;
    }
}

TEST(MuteKey, HotkeyFlagsBecomeRegistrationModifiersAndTheStoredNumberIsRead) {
    EXPECT_EQ(HotkeyModifiers(0), static_cast<UINT>(MOD_NOREPEAT));
    EXPECT_EQ(HotkeyModifiers(HOTKEYF_CONTROL | HOTKEYF_ALT | HOTKEYF_SHIFT | HOTKEYF_EXT),
              static_cast<UINT>(MOD_NOREPEAT | MOD_CONTROL | MOD_ALT | MOD_SHIFT));
    EXPECT_EQ(HotkeyModifiers(HOTKEYF_SHIFT), static_cast<UINT>(MOD_NOREPEAT | MOD_SHIFT));
    EXPECT_EQ(DEFAULT_MUTE_HOTKEY, 0x74D) << "Ctrl+Alt+Shift+M";
    struct Case {
        const wchar_t* text;
        WORD key;
    } cases[] = {{L"", DEFAULT_MUTE_HOTKEY},
                 {L"0", 0},
                 {L"1869", 1869},
                 {L"65535", 65535},
                 {L"65536", DEFAULT_MUTE_HOTKEY},
                 {L"12a", DEFAULT_MUTE_HOTKEY},
                 {L"-1", DEFAULT_MUTE_HOTKEY}};
    for (const Case& c : cases)
        EXPECT_EQ(ParseMuteHotkey(c.text), c.key) << static_cast<int>(c.key);
}

// While it lives, the tick count that this program's code reads is put
// forward by what Forward() adds: a minute of the balloons' pace goes by at
// once.
class ClockAhead {
  public:
    ClockAhead() {
        slot_ = FindImportSlot("kernel32.dll", "GetTickCount");
        if (!slot_)
            return;
        real_ = reinterpret_cast<TickCall>(*slot_);
        ahead_ = 0;
        WriteSlot(slot_, reinterpret_cast<void*>(Ahead));
    }
    ~ClockAhead() {
        if (slot_)
            WriteSlot(slot_, reinterpret_cast<void*>(real_));
    }
    ClockAhead(const ClockAhead&) = delete;
    ClockAhead& operator=(const ClockAhead&) = delete;
    bool Installed() const { return slot_ != nullptr; }
    void Forward(DWORD ms) { ahead_ += ms; }

  private:
    using TickCall = DWORD(WINAPI*)();
    static DWORD WINAPI Ahead() { return real_() + ahead_; }
    static TickCall real_;
    static DWORD ahead_;
    void** slot_ = nullptr;
};
ClockAhead::TickCall ClockAhead::real_ = nullptr;
DWORD ClockAhead::ahead_ = 0;

// The real main window over two simulated microphones, with its tray icon.
class Glance : public ::testing::Test {
  protected:
    void SetUp() override {
        SimReset();
        SimAddDevice("Desk Mic");
        SimAddDevice("Headset");
        // Every setting as a fresh start has it.
        programSettings = {};
        programSettings.muteHotkey = DEFAULT_MUTE_HOTKEY;
        ASSERT_TRUE(told_.Installed());
        ASSERT_NE(StartMainWindow(), nullptr);
        AddTrayIcon();
    }
    void TearDown() override {
        if (IsWindow(mainWindow)) {
            EXPECT_TRUE(CloseMainWindow());
        }
    }
    void AddLock(int device) {
        PostMessageA(mainWindow, WM_ADDLOCK, 0, device);
        RunLoopFor(50);
    }
    void Click(int id) {
        SendMessageA(Control(id), BM_CLICK, 0, 0);
        RunLoopFor(20);
    }
    HICON Icon(const char* name) { return LoadIconA(moduleHandle, name); }
    // The tip and the icon that the shell was told last.
    std::string ToldTip() { return told_.LastTold().szTip; }
    HICON ToldIcon() { return told_.LastTold().hIcon; }
    bool MenuChecked(UINT id) {
        return (GetMenuState(TrayMenu(), id, MF_BYCOMMAND) & MF_CHECKED) != 0;
    }
    std::string MenuText(UINT id) {
        char text[64] = "";
        GetMenuStringA(TrayMenu(), id, text, sizeof text, MF_BYCOMMAND);
        return text;
    }
    // A mouse click on tab `index` of the strip.
    void SelectTab(int index) {
        RECT rect = {};
        SendMessageA(Control(IDC_TABS), TCM_GETITEMRECT, index, reinterpret_cast<LPARAM>(&rect));
        LPARAM point = MAKELPARAM((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
        SendMessageA(Control(IDC_TABS), WM_LBUTTONDOWN, MK_LBUTTON, point);
        SendMessageA(Control(IDC_TABS), WM_LBUTTONUP, 0, point);
        RunLoopFor(20);
    }
    // Another program sets the device's volume, and the lock undoes it: its
    // count reaches `count`.
    void UndoneFromOutside(OutsideProgram& other, int device, DWORD level, unsigned count) {
        ASSERT_EQ(other.SetVolume(device, level), MMSYSERR_NOERROR);
        ASSERT_TRUE(RunLoopUntil([&] { return UndoneTallyOf(device).count == count; }, 2000))
            << "device " << device << " undone " << UndoneTallyOf(device).count << " times";
    }
    // Whether a balloon waits for its minute; asking ends the wait.
    bool BalloonWaits() { return KillTimer(mainWindow, BALLOON_TIMER) != FALSE; }

    NotifyIconRecorder told_;
};

TEST_F(Glance, TheTipFollowsTheLocksAndTheKeyMutesAndUnmutesEveryMuteLock) {
    AddLock(0);
    EXPECT_EQ(ToldTip(), "Kestrune\nDesk Mic: not held");
    Click(IDC_MUTELOCK);
    EXPECT_EQ(ToldTip(), "Kestrune\nDesk Mic: unmuted");
    AddLock(1);
    Click(IDC_VOLLOCK);
    EXPECT_EQ(ToldTip(), "Kestrune\nDesk Mic: unmuted\nHeadset: 0 %");
    EXPECT_EQ(ToldIcon(), Icon("APP_ICON"));

    // Desk Mic's mute lock holds it unmuted: the key mutes it, and only it.
    SimClearLog();
    SendMessageA(mainWindow, WM_HOTKEY, MUTE_HOTKEY_ID, 0);
    RunLoopFor(50);
    EXPECT_EQ(SimGetMute(0), 1u);
    EXPECT_EQ(SimGetMute(1), 0u);
    EXPECT_NE(DeviceLockTable[0].lockedMute, 0);
    // Desk Mic is not the page shown: the Headset's box is left alone.
    EXPECT_EQ(SendMessageA(Control(IDC_MUTED), BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_EQ(ToldTip(), "Kestrune\nDesk Mic: muted\nHeadset: 0 %");
    EXPECT_EQ(ToldIcon(), Icon("APP_ICON_MUTED"));
    EXPECT_NE(Icon("APP_ICON_MUTED"), Icon("APP_ICON"));
    EXPECT_EQ(reinterpret_cast<HICON>(SendMessageA(mainWindow, WM_GETICON, ICON_BIG, 0)),
              Icon("APP_ICON_MUTED"));
    EXPECT_TRUE(MenuChecked(IDM_MUTEHELD));

    // An outside unmute is undone while muted.
    OutsideProgram other(SIM_LINE_ID);
    ASSERT_EQ(other.SetMute(0, 0), MMSYSERR_NOERROR);
    RunLoopUntil([] { return SimGetMute(0) != 0; }, 2000);
    EXPECT_NE(SimGetMute(0), 0u);

    // The menu item does what the key does: all unmuted again.
    SendMessageA(mainWindow, WM_COMMAND, IDM_MUTEHELD, 0);
    RunLoopFor(50);
    EXPECT_EQ(SimGetMute(0), 0u);
    EXPECT_EQ(ToldIcon(), Icon("APP_ICON"));
    EXPECT_FALSE(MenuChecked(IDM_MUTEHELD));
    EXPECT_EQ(SendMessageA(Control(IDC_MUTED), BM_GETCHECK, 0, 0), BST_UNCHECKED);
}

TEST_F(Glance, ThePageBoxFollowsTheKeyAndTheUndoneLineCountsWhatTheLockUndid) {
    AddLock(0);
    EXPECT_EQ(Text(IDC_UNDONE), "Undone: none yet");
    EXPECT_TRUE(IsWindowVisible(Control(IDC_UNDONE)));
    Click(IDC_MUTELOCK);
    Click(IDC_VOLLOCK);
    SendMessageA(mainWindow, WM_HOTKEY, MUTE_HOTKEY_ID, 0);
    RunLoopFor(50);
    EXPECT_EQ(SendMessageA(Control(IDC_MUTED), BM_GETCHECK, 0, 0), BST_CHECKED);
    const size_t toldBefore = told_.Calls().size();

    OutsideProgram other(SIM_LINE_ID);
    ASSERT_EQ(other.SetVolume(0, 65535), MMSYSERR_NOERROR);
    ASSERT_TRUE(RunLoopUntil([] { return Text(IDC_UNDONE) != "Undone: none yet"; }, 2000));
    EXPECT_EQ(Text(IDC_UNDONE).substr(0, 26), "Undone: 1 change, last at ");
    ASSERT_EQ(other.SetMute(0, 0), MMSYSERR_NOERROR);
    ASSERT_TRUE(
        RunLoopUntil([] { return Text(IDC_UNDONE).substr(0, 17) == "Undone: 2 changes"; }, 2000));
    // The tip does not change on an undone change, nor is it told again.
    EXPECT_EQ(ToldTip(), "Kestrune\nDesk Mic: 0 %, muted");
    EXPECT_EQ(told_.Calls().size(), toldBefore) << "the shell was told again";
}

// The tip lists the locks in the order of their tabs, which is the order
// they were added in, not the order of the devices.
TEST_F(Glance, TheTipListsTheLocksInTabOrder) {
    AddLock(1);
    AddLock(0);
    Click(IDC_VOLLOCK);
    ASSERT_EQ(SelectedDeviceIndex(), 0);
    EXPECT_EQ(ToldTip(), "Kestrune\nHeadset: not held\nDesk Mic: 0 %");
}

// The line shows the count of the lock whose page is shown, and gives its
// place to the note while that lock waits for its device.
TEST_F(Glance, TheUndoneLineIsTheShownLocksAndGivesWayWhileItWaits) {
    AddLock(0);
    Click(IDC_VOLLOCK);
    AddLock(1);
    Click(IDC_VOLLOCK);
    ASSERT_EQ(SelectedDeviceIndex(), 1);
    OutsideProgram other(SIM_LINE_ID);
    UndoneFromOutside(other, 0, 65535, 1);
    RunLoopFor(20);
    EXPECT_EQ(Text(IDC_UNDONE), "Undone: none yet") << "another lock's count";
    SelectTab(0);
    ASSERT_EQ(SelectedDeviceIndex(), 0);
    EXPECT_EQ(Text(IDC_UNDONE).substr(0, 26), "Undone: 1 change, last at ");
    EXPECT_TRUE(IsWindowVisible(Control(IDC_UNDONE)));

    // Desk Mic is unplugged: its page waits, and says so where the line was.
    ASSERT_EQ(SimRemoveDevice(0), 0);
    SimAnnounceDeviceChange();
    ASSERT_TRUE(RunLoopUntil([] { return !IsConnected(DeviceLockTable[0]); }, 3000));
    EXPECT_TRUE(IsWindowVisible(Control(IDC_NOTCONNECTED)));
    EXPECT_FALSE(IsWindowVisible(Control(IDC_UNDONE)));
}

// Notify is off: a lock that acts shows no balloon, now or at the end of its
// minute.
TEST_F(Glance, NoBalloonWhileNotifyIsOff) {
    AddLock(0);
    Click(IDC_VOLLOCK);
    OutsideProgram other(SIM_LINE_ID);
    UndoneFromOutside(other, 0, 65535, 1);
    UndoneFromOutside(other, 0, 13107, 2);
    EXPECT_EQ(told_.Balloons(), std::vector<std::string>{});
    EXPECT_FALSE(BalloonWaits());
}

// Each lock has its own minute: the second lock's first change is told at
// once, whatever the first lock told. What a lock whose tab is closed had
// waiting is not told.
TEST_F(Glance, BalloonsArePacedPerLockAndAClosedTabsWaitingOnesAreDropped) {
    programSettings.notify = true;
    ClockAhead clock;
    ASSERT_TRUE(clock.Installed());
    AddLock(0);
    Click(IDC_VOLLOCK);
    AddLock(1);
    Click(IDC_VOLLOCK);
    OutsideProgram other(SIM_LINE_ID);
    std::vector<std::string> told = {"Desk Mic was changed to 100 %; set back to 0 %"};
    UndoneFromOutside(other, 0, 65535, 1);
    EXPECT_EQ(told_.Balloons(), told);
    told.push_back("Headset was changed to 100 %; set back to 0 %");
    UndoneFromOutside(other, 1, 65535, 1);
    EXPECT_EQ(told_.Balloons(), told);

    // Within their minute, both are counted and not told yet.
    UndoneFromOutside(other, 0, 13107, 2);
    UndoneFromOutside(other, 1, 13107, 2);
    UndoneFromOutside(other, 1, 26214, 3);
    EXPECT_EQ(told_.Balloons(), told);

    // Desk Mic's tab is closed; the minute ends.
    SelectTab(0);
    ASSERT_EQ(SelectedDeviceIndex(), 0);
    Click(IDC_CLOSETAB);
    ASSERT_FALSE(DeviceLockTable[0].flags & LOCK_ACTIVE);
    clock.Forward(BALLOON_INTERVAL_MS);
    ASSERT_TRUE(RunLoopUntil([&] { return told_.Balloons().size() > told.size(); },
                             BALLOON_TICK_MS + 2000));
    told.push_back(
        "Headset was changed to 40 %; set back to 0 % (set back 2 times in the last minute)");
    EXPECT_EQ(told_.Balloons(), told);
}

// The menu's ticks: "Notify When a Lock Acts" while it is on, "Mute Held
// Devices" while the mute locks hold muted, whatever made them so.
TEST_F(Glance, TheMenuTicksWhatIsOn) {
    EXPECT_FALSE(MenuChecked(IDM_NOTIFY));
    SendMessageA(mainWindow, WM_COMMAND, IDM_NOTIFY, 0);
    EXPECT_TRUE(programSettings.notify);
    EXPECT_TRUE(MenuChecked(IDM_NOTIFY));
    SendMessageA(mainWindow, WM_COMMAND, IDM_NOTIFY, 0);
    EXPECT_FALSE(programSettings.notify);
    EXPECT_FALSE(MenuChecked(IDM_NOTIFY));

    AddLock(0);
    Click(IDC_MUTELOCK);
    EXPECT_FALSE(MenuChecked(IDM_MUTEHELD)) << "held unmuted";
    // Muted on its page, not with the key.
    Click(IDC_MUTED);
    ASSERT_NE(DeviceLockTable[0].lockedMute, 0);
    EXPECT_TRUE(MenuChecked(IDM_MUTEHELD));
    // No mute lock left.
    Click(IDC_MUTELOCK);
    EXPECT_FALSE(MenuChecked(IDM_MUTEHELD));
}

TEST_F(Glance, AKeyAnotherProgramHoldsIsReportedOnceAndTheMenuSaysSo) {
    HWND other =
        CreateWindowExA(0, "Static", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_TRUE(RegisterHotKey(other, 7, MOD_CONTROL | MOD_ALT | MOD_SHIFT, 'M'));
    CapturedOutput output;
    RegisterMuteKeys();
    RefreshTrayState();
    EXPECT_TRUE(MuteHotkeyInUse());
    EXPECT_EQ(output.Text(), "Mute hotkey in use by another program\r\n");
    EXPECT_EQ(MenuText(IDM_MUTEHOTKEY), "Mute Hotkey... (in use)");

    // Free again, the next registration takes it, and the menu says so.
    UnregisterHotKey(other, 7);
    DestroyWindow(other);
    RegisterMuteKeys();
    RefreshTrayState();
    EXPECT_FALSE(MuteHotkeyInUse());
    EXPECT_EQ(MenuText(IDM_MUTEHOTKEY), "Mute Hotkey...");
    EXPECT_EQ(output.Text(), "Mute hotkey in use by another program\r\n");
    // Now it is ours: another registration of it fails.
    EXPECT_FALSE(RegisterHotKey(nullptr, 8, MOD_CONTROL | MOD_ALT | MOD_SHIFT, 'M'));

    // No key registers nothing and reports nothing.
    programSettings.muteHotkey = 0;
    RegisterMuteKeys();
    RefreshTrayState();
    EXPECT_FALSE(MuteHotkeyInUse());
    EXPECT_TRUE(RegisterHotKey(nullptr, 9, MOD_CONTROL | MOD_ALT | MOD_SHIFT, 'M'));
    UnregisterHotKey(nullptr, 9);
}

} // namespace
