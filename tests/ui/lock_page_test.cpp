// The lock page on the real main window: the slider and the three check
// boxes, what they store in the selected lock, which controls they enable
// and what reaches the simulated device.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>
#include <string.h>

#include <string>
#include <vector>

#include "core/device_lock.h"
#include "core/process_handles.h"
#include "sim/sim_mixer.h"
#include "tests/support/main_window_fixture.h"
#include "tests/support/sim_log.h"
#include "ui/controls.h"
#include "ui/lock_page.h"
#include "ui/lock_tabs.h"

namespace {

const DWORD VOLUME_ID = 3;
const DWORD MUTE_ID = 4;
const int PAGE_SIZE = 4;
// Long enough for posted messages, and the echo of a write, to be handled.
const int SETTLE_MS = 60;

bool Checked(int id) {
    return SendMessageA(Control(id), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

bool Enabled(int id) {
    return IsWindowEnabled(Control(id)) != FALSE;
}

// A user's click on a check box: it toggles itself, then notifies.
void Click(int id) {
    SendMessageA(Control(id), BM_CLICK, 0, 0);
}

// What the slider sends, as the group box and the tab control pass it on.
LRESULT SliderSends(int code, int thumb = 0) {
    return SendMessageA(mainWindow, WM_HSCROLL, MAKEWPARAM(code, thumb),
                        reinterpret_cast<LPARAM>(Control(IDC_VOLSLIDER)));
}

void PressKey(HWND window, WPARAM key) {
    SendMessageA(window, WM_KEYDOWN, key, 1);
    SendMessageA(window, WM_KEYUP, key, 0xC0000001);
}

int DefCallsFor(const DefWindowProcSpy& spy, UINT message, WPARAM wParam, LPARAM lParam) {
    int count = 0;
    for (const DefWindowProcSpy::Call& call : spy.CallsFor(message))
        if (call.window == mainWindow && call.wParam == wParam && call.lParam == lParam)
            ++count;
    return count;
}

class LockPage : public ::testing::Test {
  protected:
    void SetUp() override {
        SimReset();
        SimAddDevice("Desk Microphone");
        SimAddDevice("Headset Mic");
        SimSetControlIds(0, VOLUME_ID, MUTE_ID);
        SimSetControlIds(1, VOLUME_ID + 10, MUTE_ID + 10);
        ASSERT_NE(StartMainWindow(), nullptr);
    }
    void TearDown() override {
        EnableWindow(mainWindow, TRUE);
        EXPECT_TRUE(CloseMainWindow());
    }

    // Gives the device its settings and a selected lock tab, as a user's
    // pick in the dialog would.
    DeviceLock& OpenPage(int device, DWORD flags, int percent, LONG mute = 0) {
        DeviceLock& lock = DeviceLockTable[device];
        lock.flags = flags;
        lock.lockedVolume = PercentToLevel(percent);
        lock.lockedMute = mute;
        PostMessageA(mainWindow, WM_ADDLOCK, 0, device);
        RunLoopFor(SETTLE_MS);
        EXPECT_EQ(SelectedDeviceIndex(), device);
        EXPECT_NE(lock.mixer, nullptr);
        return lock;
    }
};

} // namespace

TEST_F(LockPage, DraggingTheThumbTo57StoresShowsAndWritesIt) {
    DeviceLock& lock = OpenPage(0, LOCK_VOLUME, 20);
    HWND slider = Control(IDC_VOLSLIDER);
    ASSERT_EQ(SliderPosition(), 20);
    RECT thumb = {}, channel = {};
    SendMessageA(slider, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
    SendMessageA(slider, TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&channel));
    int y = (thumb.top + thumb.bottom) / 2;
    unsigned long long start = SimLogEnd();

    // Press on the thumb and move right until the slider stands at 57.
    SendMessageA(slider, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM((thumb.left + thumb.right) / 2, y));
    int x = (thumb.left + thumb.right) / 2;
    while (x < channel.right && SliderPosition() != 57)
        SendMessageA(slider, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(++x, y));
    ASSERT_EQ(SliderPosition(), 57);

    EXPECT_EQ(lock.lockedVolume, 37411);
    EXPECT_EQ(Text(IDC_VOLVALUE), "57");
    std::vector<SimEvent> writes = SimWritesSince(start);
    ASSERT_FALSE(writes.empty()) << "the drag wrote nothing";
    for (const SimEvent& write : writes) {
        EXPECT_EQ(write.device, 0);
        EXPECT_EQ(write.control, VOLUME_ID);
    }
    EXPECT_EQ(writes.back().value, 37411u);

    // Letting go writes the final position once more; the end of the action
    // and the echo of the writes add nothing.
    unsigned long long released = SimLogEnd();
    SendMessageA(slider, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    RunLoopFor(SETTLE_MS);
    writes = SimWritesSince(released);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].value, 37411u);
    EXPECT_EQ(SimGetVolume(0), 37411u);
    EXPECT_EQ(lock.lockedVolume, 37411);
}

TEST_F(LockPage, EachScrollCodeMovesTheHeldPercentageNotTheSliderPosition) {
    DeviceLock& lock = OpenPage(0, LOCK_VOLUME, 50);
    HWND slider = Control(IDC_VOLSLIDER);
    const int OTHER_CODE = 9;
    struct Case {
        const char* what;
        int code;
        int thumb;
        int from;     // held percentage before
        int pageSize; // as the slider reports it
        int to;       // held percentage after
    };
    const Case cases[] = {
        {"top", TB_TOP, 0, 40, PAGE_SIZE, 0},
        {"bottom", TB_BOTTOM, 0, 40, PAGE_SIZE, 100},
        {"page up at 2", TB_PAGEUP, 0, 2, PAGE_SIZE, 0},
        {"page down at 98", TB_PAGEDOWN, 0, 98, PAGE_SIZE, 100},
        {"page up", TB_PAGEUP, 0, 50, PAGE_SIZE, 46},
        {"page down", TB_PAGEDOWN, 0, 50, PAGE_SIZE, 54},
        {"page down by a page size of 10", TB_PAGEDOWN, 0, 50, 10, 60},
        {"line up at 0", TB_LINEUP, 0, 0, PAGE_SIZE, 0},
        {"line down at 100", TB_LINEDOWN, 0, 100, PAGE_SIZE, 100},
        {"line up", TB_LINEUP, 0, 50, PAGE_SIZE, 49},
        {"line down", TB_LINEDOWN, 0, 50, PAGE_SIZE, 51},
        {"thumb track", TB_THUMBTRACK, 57, 10, PAGE_SIZE, 57},
        {"thumb position", TB_THUMBPOSITION, 3, 90, PAGE_SIZE, 3},
        {"thumb track past the end", TB_THUMBTRACK, 101, 10, PAGE_SIZE, 100},
        {"thumb position far past the end", TB_THUMBPOSITION, 5000, 10, PAGE_SIZE, 100},
        {"unknown code", OTHER_CODE, 0, 33, PAGE_SIZE, 33},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        lock.lockedVolume = PercentToLevel(c.from);
        SendMessageA(slider, TBM_SETPAGESIZE, 0, c.pageSize);
        // The slider stands somewhere else: the held value is the reference.
        SendMessageA(slider, TBM_SETPOS, TRUE, 80);
        SetWindowTextA(Control(IDC_VOLVALUE), "");
        unsigned long long start = SimLogEnd();
        DefWindowProcSpy spy;
        ASSERT_TRUE(spy.Installed());

        SliderSends(c.code, c.thumb);

        EXPECT_EQ(lock.lockedVolume, PercentToLevel(c.to));
        EXPECT_EQ(Text(IDC_VOLVALUE), std::to_string(c.to));
        std::vector<SimEvent> writes = SimWritesSince(start);
        ASSERT_EQ(writes.size(), 1u);
        EXPECT_EQ(writes[0].control, VOLUME_ID);
        EXPECT_EQ(writes[0].value, static_cast<DWORD>(PercentToLevel(c.to)));
        EXPECT_EQ(SliderPosition(), 80) << "the handler moved the slider";
        EXPECT_EQ(DefCallsFor(spy, WM_HSCROLL, MAKEWPARAM(c.code, c.thumb),
                              reinterpret_cast<LPARAM>(slider)),
                  1);
    }
}

// The slider shows the device's own volume until the volume lock is switched
// on; keys then step from the held value, and Home and End bring the two
// together again.
TEST_F(LockPage, KeysOnTheSliderStepFromTheHeldVolume) {
    SimSetVolume(0, 52000); // 79 percent
    DeviceLock& lock = OpenPage(0, 0, 30);
    ASSERT_EQ(SliderPosition(), 79);
    Click(IDC_VOLLOCK);
    ASSERT_TRUE(lock.flags & LOCK_VOLUME);
    HWND slider = Control(IDC_VOLSLIDER);
    SetFocus(slider);

    struct Step {
        WPARAM key;
        int held;   // percentage held and shown afterwards
        int slider; // where the slider then stands
    };
    const Step steps[] = {
        {VK_NEXT, 34, 83}, {VK_LEFT, 33, 82}, {VK_HOME, 0, 0}, {VK_END, 100, 100}};
    for (const Step& step : steps) {
        SCOPED_TRACE("key " + std::to_string(step.key));
        unsigned long long start = SimLogEnd();
        PressKey(slider, step.key);
        EXPECT_EQ(lock.lockedVolume, PercentToLevel(step.held));
        EXPECT_EQ(Text(IDC_VOLVALUE), std::to_string(step.held));
        EXPECT_EQ(SliderPosition(), step.slider);
        std::vector<SimEvent> writes = SimWritesSince(start);
        ASSERT_EQ(writes.size(), 1u) << "one step, one write; the key going up writes nothing";
        EXPECT_EQ(writes[0].value, static_cast<DWORD>(PercentToLevel(step.held)));
    }
    EXPECT_EQ(SimGetVolume(0), 65535u);
}

TEST_F(LockPage, EndOfASliderActionWritesNothingAndSkipsDefaultProcessing) {
    DeviceLock& lock = OpenPage(0, LOCK_VOLUME, 40);
    RunLoopFor(SETTLE_MS);
    unsigned long long start = SimLogEnd();
    DefWindowProcSpy spy;
    ASSERT_TRUE(spy.Installed());

    EXPECT_EQ(SliderSends(TB_ENDTRACK, 77), 0);

    EXPECT_EQ(DefCallsFor(spy, WM_HSCROLL, MAKEWPARAM(TB_ENDTRACK, 77),
                          reinterpret_cast<LPARAM>(Control(IDC_VOLSLIDER))),
              0);
    EXPECT_TRUE(SimEventsSince(start).empty()) << "the mixer was called";
    EXPECT_EQ(lock.lockedVolume, PercentToLevel(40));
    EXPECT_EQ(Text(IDC_VOLVALUE), "40");
}

TEST_F(LockPage, ScrollMessagesFromOtherWindowsChangeNothing) {
    DeviceLock& lock = OpenPage(0, LOCK_VOLUME, 40);
    RunLoopFor(SETTLE_MS);
    struct Case {
        const char* what;
        HWND from;
        int code;
    };
    const Case cases[] = {
        {"tab strip arrows", Control(IDC_TABS), TB_THUMBTRACK},
        {"tab strip arrows, end", Control(IDC_TABS), TB_ENDTRACK},
        {"check box", Control(IDC_VOLLOCK), TB_TOP},
        {"main window", mainWindow, TB_BOTTOM},
        {"no window", nullptr, TB_LINEDOWN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        unsigned long long start = SimLogEnd();
        DefWindowProcSpy spy;
        ASSERT_TRUE(spy.Installed());
        WPARAM wParam = MAKEWPARAM(c.code, 57);
        SendMessageA(mainWindow, WM_HSCROLL, wParam, reinterpret_cast<LPARAM>(c.from));

        EXPECT_EQ(lock.lockedVolume, PercentToLevel(40));
        EXPECT_EQ(Text(IDC_VOLVALUE), "40");
        EXPECT_TRUE(SimWritesSince(start).empty());
        EXPECT_EQ(DefCallsFor(spy, WM_HSCROLL, wParam, reinterpret_cast<LPARAM>(c.from)), 1);
    }
}

TEST_F(LockPage, VolumeLockSwitchEnablesTheVolumeControlsAndWritesNothing) {
    SimSetVolume(0, 52000);
    DeviceLock& lock = OpenPage(0, 0, 30);
    for (int id : {IDC_VOLSLIDER, IDC_VOLLABEL, IDC_VOLVALUE})
        ASSERT_FALSE(Enabled(id)) << "control " << id;
    unsigned long long start = SimLogEnd();

    for (bool on : {true, false}) {
        SCOPED_TRACE(on ? "on" : "off");
        Click(IDC_VOLLOCK);
        RunLoopFor(SETTLE_MS);
        EXPECT_EQ(Checked(IDC_VOLLOCK), on);
        EXPECT_EQ((lock.flags & LOCK_VOLUME) != 0, on);
        for (int id : {IDC_VOLSLIDER, IDC_VOLLABEL, IDC_VOLVALUE})
            EXPECT_EQ(Enabled(id), on) << "control " << id;
        for (int id : {IDC_VOLLOCK, IDC_MUTELOCK})
            EXPECT_TRUE(Enabled(id)) << "control " << id;
        // The held volume stays what it was; the slider's is not taken over.
        EXPECT_EQ(lock.lockedVolume, PercentToLevel(30));
        EXPECT_EQ(SliderPosition(), 79);
    }
    EXPECT_TRUE(SimWritesSince(start).empty());
    EXPECT_EQ(SimGetVolume(0), 52000u);
}

TEST_F(LockPage, MuteLockAndDeviceMutedHoldAndWriteTheMuteState) {
    DeviceLock& lock = OpenPage(0, 0, 0);
    ASSERT_FALSE(Enabled(IDC_MUTED));
    const int NOTHING = -2;
    struct Step {
        const char* what;
        int clicked;
        DWORD flagsAfter;
        bool mutedChecked;
        bool mutedEnabled;
        int stored;  // lockedMute right after the click, NOTHING: unchanged
        int written; // the value written to the mute switch, NOTHING: none
    };
    const Step steps[] = {
        {"mute lock on", IDC_MUTELOCK, LOCK_MUTE | LOCK_ACTIVE, false, true, NOTHING, NOTHING},
        {"device muted", IDC_MUTED, LOCK_MUTE | LOCK_ACTIVE, true, true, -1, 1},
        // The check mark stays as it was, greyed out.
        {"mute lock off", IDC_MUTELOCK, LOCK_ACTIVE, true, false, NOTHING, NOTHING},
        {"mute lock on again", IDC_MUTELOCK, LOCK_MUTE | LOCK_ACTIVE, true, true, NOTHING, NOTHING},
        {"device not muted", IDC_MUTED, LOCK_MUTE | LOCK_ACTIVE, false, true, 0, 0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        unsigned long long start = SimLogEnd();
        LONG mutedBefore = lock.lockedMute;
        Click(step.clicked);

        EXPECT_EQ(lock.lockedMute, step.stored == NOTHING ? mutedBefore : step.stored);
        EXPECT_EQ(lock.flags, step.flagsAfter);
        EXPECT_EQ(Checked(IDC_MUTED), step.mutedChecked);
        EXPECT_EQ(Enabled(IDC_MUTED), step.mutedEnabled);
        EXPECT_TRUE(Enabled(IDC_MUTELOCK));
        std::vector<SimEvent> writes = SimWritesSince(start);
        if (step.written == NOTHING) {
            EXPECT_TRUE(writes.empty());
        } else {
            ASSERT_EQ(writes.size(), 1u);
            EXPECT_EQ(writes[0].control, MUTE_ID);
            EXPECT_EQ(writes[0].value, static_cast<DWORD>(step.written));
            EXPECT_EQ(SimGetMute(0), static_cast<DWORD>(step.written));
        }

        // The poll passes and the echo of a write find the states equal:
        // nothing more is written and the held state stays.
        unsigned long long clicked = SimLogEnd();
        RunLoopFor(SETTLE_MS);
        EXPECT_TRUE(SimWritesSince(clicked).empty());
        EXPECT_EQ(lock.lockedMute != 0, step.mutedChecked);
        EXPECT_EQ(Checked(IDC_MUTED), step.mutedChecked);
        EXPECT_EQ(lock.lockedVolume, 0) << "the volume was touched";
    }
}

TEST_F(LockPage, OtherNotificationsOfTheCheckBoxesChangeNothing) {
    DeviceLock& lock = OpenPage(0, LOCK_MUTE, 0);
    DeviceLock before = lock;
    unsigned long long start = SimLogEnd();
    // The boxes show a state their handlers would act on.
    for (int id : {IDC_VOLLOCK, IDC_MUTED})
        SendMessageA(Control(id), BM_SETCHECK, BST_CHECKED, 0);
    SendMessageA(Control(IDC_MUTELOCK), BM_SETCHECK, BST_UNCHECKED, 0);

    struct Case {
        int id;
        int code;
    };
    const Case cases[] = {{IDC_VOLLOCK, BN_DOUBLECLICKED}, {IDC_MUTELOCK, BN_SETFOCUS},
                          {IDC_MUTED, BN_KILLFOCUS},       {IDC_VOLLABEL, BN_CLICKED},
                          {IDC_VOLVALUE, BN_CLICKED},      {IDC_CREDITS, BN_CLICKED}};
    for (const Case& c : cases)
        SendMessageA(mainWindow, WM_COMMAND, MAKEWPARAM(c.id, c.code),
                     reinterpret_cast<LPARAM>(Control(c.id)));

    EXPECT_EQ(memcmp(&before, &lock, sizeof lock), 0);
    EXPECT_TRUE(SimWritesSince(start).empty());
    EXPECT_FALSE(Enabled(IDC_VOLSLIDER));
    EXPECT_TRUE(Enabled(IDC_MUTED));
}

// Any process can post to the main window: without a selected lock tab the
// page's handlers must not pick a lock at all.
TEST_F(LockPage, HandlersDoNothingWhileNoLockTabIsSelected) {
    struct Case {
        const char* what;
        bool withLock; // a lock exists, but a tab without a device is selected
    };
    const Case cases[] = {{"welcome page", false}, {"plus tab selected", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.withLock) {
            OpenPage(0, LOCK_VOLUME | LOCK_MUTE, 40, -1);
            SetTabs({0, -1}, 1);
        }
        ASSERT_EQ(SelectedDeviceIndex(), -1);
        std::vector<DeviceLock> before(DeviceLockTable, DeviceLockTable + deviceCount);
        std::string label = Text(IDC_VOLVALUE);
        bool sliderEnabled = Enabled(IDC_VOLSLIDER);
        bool mutedEnabled = Enabled(IDC_MUTED);
        unsigned long long start = SimLogEnd();
        for (int id : {IDC_VOLLOCK, IDC_MUTELOCK, IDC_MUTED})
            SendMessageA(Control(id), BM_SETCHECK, c.withLock ? BST_UNCHECKED : BST_CHECKED, 0);

        for (int code : {TB_THUMBTRACK, TB_TOP, TB_LINEDOWN})
            PostMessageA(mainWindow, WM_HSCROLL, MAKEWPARAM(code, 57),
                         reinterpret_cast<LPARAM>(Control(IDC_VOLSLIDER)));
        for (int id : {IDC_VOLLOCK, IDC_MUTELOCK, IDC_MUTED})
            PostMessageA(mainWindow, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                         reinterpret_cast<LPARAM>(Control(id)));
        RunLoopFor(SETTLE_MS);

        EXPECT_TRUE(IsWindow(mainWindow));
        EXPECT_EQ(memcmp(before.data(), DeviceLockTable, before.size() * sizeof(DeviceLock)), 0);
        EXPECT_TRUE(SimWritesSince(start).empty());
        EXPECT_EQ(Text(IDC_VOLVALUE), label);
        EXPECT_EQ(Enabled(IDC_VOLSLIDER), sliderEnabled);
        EXPECT_EQ(Enabled(IDC_MUTED), mutedEnabled);
    }
}

// The slider's steps start from the held percentage and stay in 0..100,
// whatever a forged message carries.
TEST(SteppedPercent, StepsFromTheHeldValueWithinRange) {
    const struct {
        int percent, code, thumb;
        int expected;
    } cases[] = {
        {50, TB_LINEUP, 0, 49},         {0, TB_LINEUP, 0, 0},        {50, TB_LINEDOWN, 0, 51},
        {100, TB_LINEDOWN, 0, 100},     {2, TB_PAGEUP, 0, 0},        {50, TB_PAGEUP, 0, 46},
        {98, TB_PAGEDOWN, 0, 100},      {50, TB_THUMBTRACK, 70, 70}, {50, TB_THUMBPOSITION, -3, 0},
        {50, TB_THUMBTRACK, 1000, 100}, {50, TB_TOP, 0, 0},          {50, TB_BOTTOM, 0, 100},
        {50, TB_ENDTRACK, 0, 50},       {50, 0x7FFF, 90, 50},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SteppedPercent(c.percent, c.code, c.thumb, 4), c.expected)
            << "from " << c.percent << ", code " << c.code << ", thumb " << c.thumb;
}

// A lock in a fight: the line says that something keeps changing it.
TEST(UndoneLine, NamesAFight) {
    SYSTEMTIME at = {};
    at.wHour = 14;
    at.wMinute = 2;
    at.wSecond = 31;
    char text[UNDONE_LINE_SIZE];
    FormatUndoneLine(214, at, true, text);
    EXPECT_STREQ(text, "Undone: 214 changes, last at 14:02:31; something keeps changing it");
    FormatUndoneLine(214, at, false, text);
    EXPECT_STREQ(text, "Undone: 214 changes, last at 14:02:31");
}

// The page of a lock whose device does not take a held value says what the
// device does, where the "Undone:" line was; a refusal of a control the lock
// no longer holds says nothing. The mute is named first.
TEST_F(LockPage, ARefusalIsNotedInPlaceOfTheUndoneLine) {
    DeviceLock& lock = OpenPage(0, LOCK_VOLUME | LOCK_MUTE, 60, LOCKED_MUTED);
    const DWORD SIXTY_TWO = static_cast<DWORD>(PercentToLevel(62));
    const struct {
        DWORD flags;
        bool muteRefused, volumeRefused;
        DWORD muteReads;
        const char* note; // null: the line shows
    } cases[] = {
        {LOCK_MUTE, true, false, 0, "The device does not take the held mute: it stays unmuted."},
        {LOCK_VOLUME, false, true, 0,
         "The device does not take the held volume: it stays at 62 %."},
        {LOCK_VOLUME | LOCK_MUTE, true, true, 0,
         "The device does not take the held mute: it stays unmuted."},
        {LOCK_MUTE, true, false, 1, "The device does not take the held mute: it stays muted."},
        {LOCK_VOLUME, true, false, 0, nullptr},
        {LOCK_VOLUME | LOCK_MUTE, false, false, 0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.note ? c.note : "no note");
        lock.flags = c.flags | LOCK_ACTIVE;
        lock.reading.mute = {c.muteReads, true, c.muteRefused};
        lock.reading.volume = {SIXTY_TWO, true, c.volumeRefused};
        ShowPageNote(lock);
        EXPECT_EQ(IsWindowVisible(Control(IDC_NOTCONNECTED)) != FALSE, c.note != nullptr);
        EXPECT_EQ(IsWindowVisible(Control(IDC_UNDONE)) != FALSE, c.note == nullptr);
        if (c.note) {
            EXPECT_EQ(Text(IDC_NOTCONNECTED), c.note);
        }
        EXPECT_EQ(Text(IDC_UNDONE), "Undone: none yet");
    }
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
