// What the locks have undone, as the user is told of it: the balloon's text
// and pace, and the main window counting what its locks undo for the page's
// "Undone:" line and telling it in balloons, with the simulated mixer.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "config/program_settings.h"
#include "core/device_lock.h"
#include "core/process_handles.h"
#include "sim/sim_mixer.h"
#include "tests/support/import_patch.h"
#include "tests/support/main_window_fixture.h"
#include "tests/support/outside_program.h"
#include "tests/support/window_with_tray.h"
#include "ui/controls.h"
#include "ui/lock_notice.h"
#include "ui/lock_page.h"
#include "ui/lock_tabs.h"
#include "ui/mute_key.h"
#include "ui/timers.h"
#include "ui/tray_icon.h"

namespace {

const LONG SIXTY = PercentToLevel(60);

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

// The page, the balloons and their timer, seen on the window with its tray.
class LockNotice : public WindowWithTray {
  protected:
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
};

TEST_F(LockNotice, ThePageBoxFollowsTheKeyAndTheUndoneLineCountsWhatTheLockUndid) {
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

// The line shows the count of the lock whose page is shown, and gives its
// place to the note while that lock waits for its device.
TEST_F(LockNotice, TheUndoneLineIsTheShownLocksAndGivesWayWhileItWaits) {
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
TEST_F(LockNotice, NoBalloonWhileNotifyIsOff) {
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
TEST_F(LockNotice, BalloonsArePacedPerLockAndAClosedTabsWaitingOnesAreDropped) {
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

} // namespace
