// What the locks' notices say and when, with the simulated mixer: the
// balloon's text and pace, the main window counting what its locks undo for
// the page's "Undone:" line; the pace that names a fight, its page line and
// balloon (once a lock an hour); the refusal's texts, told once a run.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "config/program_settings.h"
#include "core/device_lock.h"
#include "core/process_handles.h"
#include "core/timers.h"
#include "sim/sim_mixer.h"
#include "tests/support/captured_output.h"
#include "tests/support/clock_ahead.h"
#include "tests/support/main_window_fixture.h"
#include "tests/support/outside_program.h"
#include "tests/support/tray_calls.h"
#include "tests/support/window_with_tray.h"
#include "tray/lock_notice.h"
#include "tray/mute_key.h"
#include "tray/tray_icon.h"
#include "ui/controls.h"
#include "ui/lock_page.h"
#include "ui/lock_tabs.h"
#include "ui/main_window.h"

namespace {

// Whether each change, at the ticks given, came in a fight.
std::vector<bool> FightsAt(const std::vector<DWORD>& ticks) {
    DWORD recent[FIGHT_CHANGES] = {};
    std::vector<bool> fights;
    for (size_t i = 0; i < ticks.size(); ++i)
        fights.push_back(PaceFight(recent, static_cast<unsigned>(i), ticks[i]));
    return fights;
}

// `count` ticks from `start`, `gap` apart.
std::vector<DWORD> Ticks(DWORD start, unsigned count, DWORD gap) {
    std::vector<DWORD> ticks;
    for (unsigned i = 0; i < count; ++i)
        ticks.push_back(start + i * gap);
    return ticks;
}

// Faster than ten changes in ten seconds: the eleventh change within ten
// seconds of the first is a fight, and so is every one after it while they
// keep coming that fast; one that comes slower ends it.
TEST(FightPace, MoreThanTenChangesWithinTenSecondsAreAFight) {
    const std::vector<bool> ELEVENTH(10, false);
    auto then = [](std::vector<bool> before, std::initializer_list<bool> more) {
        before.insert(before.end(), more);
        return before;
    };
    std::vector<DWORD> slowdown = Ticks(5000, 12, 10);
    slowdown.push_back(slowdown[2] + FIGHT_WINDOW_MS); // ten seconds after the third
    slowdown.push_back(slowdown.back() + 1);
    const struct {
        const char* name;
        std::vector<DWORD> ticks;
        std::vector<bool> fights;
    } cases[] = {
        {"ten at once", Ticks(5000, 10, 0), ELEVENTH},
        {"eleven at once", Ticks(5000, 11, 0), then(ELEVENTH, {true})},
        {"eleven within 9.99 s", Ticks(5000, 11, 999), then(ELEVENTH, {true})},
        {"eleven in 10 s", Ticks(5000, 11, 1000), then(ELEVENTH, {false})},
        {"fourteen 1.1 s apart", Ticks(5000, 14, 1100),
         then(ELEVENTH, {false, false, false, false})},
        {"across the tick count's wrap", Ticks(0xFFFFF000, 12, 500), then(ELEVENTH, {true, true})},
        {"a slower one ends it", slowdown, then(ELEVENTH, {true, true, false, true})},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FightsAt(c.ticks), c.fights) << c.name;
}

// What the balloon and the output say of a refusal, and the page's note.
TEST(RefusalText, SaysWhatTheDeviceStaysAt) {
    const struct {
        const char* who;
        bool mute;
        DWORD stays;
        bool page;
        const char* text;
    } cases[] = {
        {"Desk Mic", true, 0, false, "Desk Mic does not take the mute: it stays unmuted"},
        {"Desk Mic", true, 0xFFFFFFFF, false, "Desk Mic does not take the mute: it stays muted"},
        {"Desk Mic", false, static_cast<DWORD>(PercentToLevel(62)), false,
         "Desk Mic does not take the volume: it stays at 62 %"},
        {"The device", true, 0, true, "The device does not take the held mute: it stays unmuted."},
        {"The device", false, static_cast<DWORD>(PercentToLevel(62)), true,
         "The device does not take the held volume: it stays at 62 %."},
    };
    for (const auto& c : cases) {
        char text[BALLOON_TEXT_SIZE];
        FormatRefusal(c.who, c.mute, c.stays, c.page, text);
        EXPECT_STREQ(text, c.text);
    }
}

const LONG SIXTY = PercentToLevel(60);
const char DESK_MIC_FIGHT[] =
    "Something keeps changing Desk Mic: a program's automatic gain control may be on";
const char HEADSET_FIGHT[] =
    "Something keeps changing Headset: a program's automatic gain control may be on";
const char DESK_MIC_REFUSAL[] = "Desk Mic does not take the mute: it stays unmuted";

// How many times a text occurs in another.
int Occurrences(const std::string& text, const std::string& part) {
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// The real main window over two simulated microphones, with its tray icon,
// both with a tab; the Desk Mic's page is shown.
class LockNotices : public WindowWithTray {
  protected:
    void SetUp() override {
        ASSERT_TRUE(clock_.Installed());
        WindowWithTray::SetUp();
        if (HasFatalFailure())
            return;
        for (int device : {1, 0})
            AddLock(device);
        ASSERT_EQ(SelectedDeviceIndex(), 0);
    }
    // Another program's changes of a lock's volume, each undone, as the lock
    // enforcement tells them, at the clock's time.
    void Undone(int device, unsigned count) {
        for (unsigned i = 0; i < count; ++i)
            LOCK_ACTION_WATCH.undone({device, false, 65535, SIXTY});
    }
    // The balloons that name a fight, in order.
    std::vector<std::string> FightBalloons() {
        std::vector<std::string> fights;
        for (const std::string& text : told_.Balloons())
            if (text.rfind("Something keeps changing ", 0) == 0)
                fights.push_back(text);
        return fights;
    }
    std::string Line() { return Text(IDC_UNDONE); }
    bool LineNamesAFight() {
        std::string line = Line();
        const std::string fight = "; something keeps changing it";
        return line.size() > fight.size() &&
               line.compare(line.size() - fight.size(), fight.size(), fight) == 0;
    }

    ClockAhead clock_;
};

// The eleventh change within ten seconds names the fight on the page and,
// with notify on, in one balloon, instead of the minute's balloon; more
// changes of the same fight are not told again. Each lock has its own. A
// new fight within the hour is named on the page only; after the hour it
// is told again.
TEST_F(LockNotices, AFightIsNamedOnThePageAndToldOnceALockAnHour) {
    programSettings.notify = true;
    Undone(0, FIGHT_CHANGES);
    EXPECT_EQ(Line().rfind("Undone: 10 changes, last at ", 0), 0u) << Line();
    EXPECT_FALSE(LineNamesAFight()) << Line();
    Undone(0, 1);
    EXPECT_EQ(Line().rfind("Undone: 11 changes, last at ", 0), 0u) << Line();
    EXPECT_TRUE(LineNamesAFight()) << Line();
    EXPECT_EQ(told_.Balloons(),
              (std::vector<std::string>{"Desk Mic was changed to 100 %; set back to 60 %",
                                        DESK_MIC_FIGHT}));
    Undone(0, 5);
    EXPECT_EQ(FightBalloons(), std::vector<std::string>{DESK_MIC_FIGHT});

    // The other lock's fight is its own.
    Undone(1, FIGHT_CHANGES + 1);
    EXPECT_EQ(FightBalloons(), (std::vector<std::string>{DESK_MIC_FIGHT, HEADSET_FIGHT}));
    EXPECT_EQ(Line().rfind("Undone: 16 changes", 0), 0u) << "the page shows the Desk Mic";

    // A change that comes slower ends the fight; a new one, within the hour,
    // is named on the page only.
    clock_.Forward(FIGHT_WINDOW_MS + 1000);
    Undone(0, 1);
    EXPECT_FALSE(LineNamesAFight()) << Line();
    Undone(0, FIGHT_CHANGES);
    EXPECT_TRUE(LineNamesAFight()) << Line();
    EXPECT_EQ(FightBalloons(), (std::vector<std::string>{DESK_MIC_FIGHT, HEADSET_FIGHT}));

    // An hour after the first was told, a new fight is told again.
    clock_.Forward(FIGHT_BALLOON_MS);
    Undone(0, FIGHT_CHANGES + 1);
    EXPECT_EQ(FightBalloons(),
              (std::vector<std::string>{DESK_MIC_FIGHT, HEADSET_FIGHT, DESK_MIC_FIGHT}));
}

// Another program that keeps changing a held volume, through the mixer: each
// change is undone and counted once (the lock's own writes are not), and
// the eleventh within ten seconds names the fight.
TEST_F(LockNotices, AProgramThatKeepsChangingAHeldVolumeIsAFight) {
    programSettings.notify = true;
    SendMessageA(Control(IDC_VOLLOCK), BM_CLICK, 0, 0);
    RunLoopFor(20);
    OutsideProgram other(SIM_LINE_ID);
    for (unsigned i = 1; i <= FIGHT_CHANGES + 1; ++i) {
        ASSERT_EQ(other.SetVolume(0, i % 2 ? 65535 : 13107), MMSYSERR_NOERROR);
        ASSERT_TRUE(RunLoopUntil([&] { return DeviceLockTable[0].undone.count >= i; }, 2000)) << i;
    }
    // Long enough for the echo of the last write to come.
    RunLoopFor(60);
    EXPECT_EQ(SimGetVolume(0), 0u);
    EXPECT_EQ(DeviceLockTable[0].undone.count, FIGHT_CHANGES + 1);
    EXPECT_TRUE(LineNamesAFight()) << Line();
    EXPECT_EQ(told_.Balloons(),
              (std::vector<std::string>{"Desk Mic was changed to 100 %; set back to 0 %",
                                        DESK_MIC_FIGHT}));
}

// Notify off: the page names the fight, no balloon tells it.
TEST_F(LockNotices, NoFightBalloonWhileNotifyIsOff) {
    Undone(0, FIGHT_CHANGES + 5);
    EXPECT_TRUE(LineNamesAFight()) << Line();
    EXPECT_EQ(told_.Balloons(), std::vector<std::string>{});
}

// The Desk Mic, held muted, is unmuted by its own button, which wins over
// every write. The refusal is written to the output once for the whole run
// of tries, told in a balloon only while notify is on, shown on the tip and,
// in place of the "Undone:" line, on its page; nothing is counted. The
// button let go, it is held again; a new run is told anew.
TEST_F(LockNotices, ARefusalIsToldOnceARunAndInABalloonOnlyWhenAskedFor) {
    SendMessageA(Control(IDC_MUTELOCK), BM_CLICK, 0, 0);
    SendMessageA(Control(IDC_MUTED), BM_CLICK, 0, 0);
    ASSERT_TRUE(RunLoopUntil([] { return SimGetMute(0) != 0; }, 2000));
    for (bool notify : {false, true}) {
        SCOPED_TRACE(notify ? "notify on" : "notify off");
        programSettings.notify = notify;
        CapturedOutput output;
        SimSetKeep(0, SIM_KEEP_MUTE);
        SimSetMute(0, 0);
        // Long enough for a few tries, once a second.
        RunLoopFor(static_cast<int>(2 * REFUSAL_RETRY_MS + 500));
        EXPECT_EQ(SimGetMute(0), 0u);
        EXPECT_EQ(Occurrences(output.Text(), std::string(DESK_MIC_REFUSAL) + "\r\n"), 1)
            << output.Text();
        EXPECT_EQ(told_.Balloons(),
                  notify ? std::vector<std::string>{DESK_MIC_REFUSAL} : std::vector<std::string>{});
        EXPECT_EQ(std::string(told_.LastTold().szTip),
                  "Kestrune\nHeadset: not held\nDesk Mic: muted (device refuses)");
        EXPECT_EQ(Text(IDC_NOTCONNECTED),
                  "The device does not take the held mute: it stays unmuted.");
        EXPECT_TRUE(IsWindowVisible(Control(IDC_NOTCONNECTED)));
        EXPECT_FALSE(IsWindowVisible(Control(IDC_UNDONE)));
        EXPECT_EQ(DeviceLockTable[0].undone.count, 0u);

        SimSetKeep(0, 0);
        ASSERT_TRUE(RunLoopUntil([] { return SimGetMute(0) != 0; }, 2000));
        RunLoopFor(50);
        EXPECT_EQ(std::string(told_.LastTold().szTip),
                  "Kestrune\nHeadset: not held\nDesk Mic: muted");
        EXPECT_TRUE(IsWindowVisible(Control(IDC_UNDONE)));
        EXPECT_FALSE(IsWindowVisible(Control(IDC_NOTCONNECTED)));
        EXPECT_EQ(Text(IDC_UNDONE), "Undone: none yet");
    }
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

// The page, the balloons and their timer, seen on the window with its tray.
class LockNotice : public WindowWithTray {
  protected:
    // Another program sets the device's volume, and the lock undoes it: its
    // count reaches `count`.
    void UndoneFromOutside(OutsideProgram& other, int device, DWORD level, unsigned count) {
        ASSERT_EQ(other.SetVolume(device, level), MMSYSERR_NOERROR);
        ASSERT_TRUE(
            RunLoopUntil([&] { return DeviceLockTable[device].undone.count == count; }, 2000))
            << "device " << device << " undone " << DeviceLockTable[device].undone.count
            << " times";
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
    ClickTab(0);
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
    ClickTab(0);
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
