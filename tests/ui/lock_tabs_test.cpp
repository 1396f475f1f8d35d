// The tab strip on the real main window: which tabs exist, which is selected,
// what the page shows and what reaches the simulated devices.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>
#include <string.h>

#include <string>
#include <vector>

#include "core/device_lock.h"
#include "core/process_handles.h"
#include "core/version.h"
#include "sim/sim_mixer.h"
#include "tests/support/main_window_fixture.h"
#include "tests/support/sim_log.h"
#include "tests/support/window_reading.h"
#include "ui/controls.h"
#include "ui/lock_page.h"
#include "ui/lock_tabs.h"
#include "ui/new_lock_dialog.h"

namespace {

const char WELCOME_TEXT[] =
    "Welcome to " KESTRUNE_PRODUCT " V" KESTRUNE_VERSION "!\r\n\r\n"
    "You don't currently have any device locks configured.\r\n"
    "Click on the '+' tab to select a new device to configure.\r\n\r\n" KESTRUNE_COPYRIGHT;

struct Tab {
    std::string text;
    LPARAM device;
    bool operator==(const Tab& other) const { return text == other.text && device == other.device; }
};

std::ostream& operator<<(std::ostream& out, const Tab& tab) {
    return out << "{\"" << tab.text << "\", " << static_cast<long long>(tab.device) << "}";
}

std::vector<Tab> Tabs() {
    std::vector<Tab> tabs;
    int count = TabCount(Control(IDC_TABS));
    for (int i = 0; i < count; ++i) {
        char text[64] = "";
        TCITEMA item = {};
        item.mask = TCIF_TEXT | TCIF_PARAM;
        item.pszText = text;
        item.cchTextMax = sizeof text;
        SendMessageA(Control(IDC_TABS), TCM_GETITEMA, i, reinterpret_cast<LPARAM>(&item));
        tabs.push_back({text, item.lParam});
    }
    return tabs;
}

// Dispatches what is queued, without the mute poll of a loop pass.
void Drain() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

void AddLock(LPARAM device) {
    PostMessageA(mainWindow, WM_ADDLOCK, 0, device);
    RunLoopFor(50);
}

void ClickCloseButton() {
    SendMessageA(Control(IDC_CLOSETAB), BM_CLICK, 0, 0);
    RunLoopFor(50);
}

// Repaints the strip now, so that the drawing has placed the close button.
void PaintTabs() {
    RedrawWindow(Control(IDC_TABS), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

bool Visible(int id) {
    return IsWindowVisible(Control(id)) != FALSE;
}

class LockTabs : public ::testing::Test {
  protected:
    void SetUp() override {
        SimReset();
        SimAddDevice("Desk Microphone");
        SimAddDevice("Headset Mic");
        SimAddDevice("Line In");
        ASSERT_NE(StartMainWindow(), nullptr);
    }
    void TearDown() override {
        EnableWindow(mainWindow, TRUE);
        EXPECT_TRUE(CloseMainWindow());
    }

    void ExpectWelcomeState() {
        EXPECT_EQ(Tabs(), (std::vector<Tab>{{"[ Welcome ]", -1}, {"+", -1}}));
        EXPECT_EQ(SelectedTab(Control(IDC_TABS)), 0);
        EXPECT_EQ(Text(IDC_WELCOME), WELCOME_TEXT);
        EXPECT_TRUE(Visible(IDC_WELCOME));
        EXPECT_FALSE(Visible(IDC_VOLGROUP));
        EXPECT_FALSE(Visible(IDC_MUTEGROUP));
        PaintTabs();
        EXPECT_FALSE(Visible(IDC_CLOSETAB));
    }

    // The page shows a held volume that tells the devices apart.
    void HoldVolume(int device, int percent) {
        DeviceLockTable[device].flags |= LOCK_VOLUME;
        DeviceLockTable[device].lockedVolume = PercentToLevel(percent);
    }
};

} // namespace

TEST_F(LockTabs, StartsWithTheWelcomeTabAndPlus) {
    ExpectWelcomeState();
}

TEST_F(LockTabs, FirstLockReplacesTheWelcomeTabAndShowsItsPage) {
    AddLock(1);

    EXPECT_EQ(Tabs(), (std::vector<Tab>{{"Headset Mic", 1}, {"+", -1}}));
    EXPECT_EQ(SelectedTab(Control(IDC_TABS)), 0);
    EXPECT_TRUE(DeviceLockTable[1].flags & LOCK_ACTIVE);
    EXPECT_NE(DeviceLockTable[1].mixer, nullptr);
    EXPECT_FALSE(Visible(IDC_WELCOME));
    EXPECT_TRUE(Visible(IDC_VOLGROUP));
    EXPECT_TRUE(Visible(IDC_MUTEGROUP));

    // The close button sits on the selected lock tab: 18 pixels left of its
    // right edge, 4 below its top, in the main window's client coordinates.
    PaintTabs();
    ASSERT_TRUE(Visible(IDC_CLOSETAB));
    RECT tab = {};
    SendMessageA(Control(IDC_TABS), TCM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&tab));
    RECT button = {};
    GetWindowRect(Control(IDC_CLOSETAB), &button);
    MapWindowPoints(nullptr, mainWindow, reinterpret_cast<POINT*>(&button), 2);
    EXPECT_EQ(button.left, tab.right - 18);
    EXPECT_EQ(button.top, tab.top + 4);
    EXPECT_EQ(button.right - button.left, 14);
    EXPECT_EQ(button.bottom - button.top, 14);
}

TEST_F(LockTabs, LocksAreAddedBeforePlusAndTheLastOneIsSelected) {
    HoldVolume(2, 30);
    AddLock(2);
    HoldVolume(0, 70);
    AddLock(0);

    EXPECT_EQ(Tabs(), (std::vector<Tab>{{"Line In", 2}, {"Desk Microphone", 0}, {"+", -1}}));
    EXPECT_EQ(SelectedTab(Control(IDC_TABS)), 1);
    EXPECT_EQ(SelectedDeviceIndex(), 0);
    EXPECT_EQ(Text(IDC_VOLVALUE), "70");
}

TEST_F(LockTabs, DeviceThatHasATabAlreadyChangesNothing) {
    AddLock(0);
    AddLock(1);
    ClickTab(0);
    ASSERT_EQ(SelectedTab(Control(IDC_TABS)), 0);
    unsigned long long start = SimLogEnd();

    AddLock(1);

    EXPECT_EQ(Tabs(), (std::vector<Tab>{{"Desk Microphone", 0}, {"Headset Mic", 1}, {"+", -1}}));
    EXPECT_EQ(SelectedTab(Control(IDC_TABS)), 0) << "the selection moved";
    for (const SimEvent& event : SimEventsSince(start))
        EXPECT_NE(event.call, SIM_CALL_OPEN) << "the lock was activated again";
    EXPECT_FALSE(AddLockTab(0));
}

TEST_F(LockTabs, SelectingATabShowsItsLock) {
    HoldVolume(0, 25);
    AddLock(0);
    HoldVolume(1, 80);
    AddLock(1);
    ASSERT_EQ(Text(IDC_VOLVALUE), "80");

    ClickTab(0);

    EXPECT_EQ(SelectedTab(Control(IDC_TABS)), 0);
    EXPECT_EQ(Text(IDC_VOLVALUE), "25");
    EXPECT_EQ(SendMessageA(Control(IDC_VOLSLIDER), TBM_GETPOS, 0, 0), 25);
}

TEST_F(LockTabs, PlusOpensThePickerOverTheDisabledWindowAndIsNeverLeftSelected) {
    // From the welcome state and from a lock tab that is not the last one.
    ClickTab(1);
    EXPECT_TRUE(IsWindowVisible(PickerWindow()));
    EXPECT_FALSE(IsWindowEnabled(mainWindow));
    EXPECT_EQ(SelectedTab(Control(IDC_TABS)), 0);
    EXPECT_TRUE(Visible(IDC_WELCOME)) << "the page changed";

    PostMessageA(PickerWindow(), WM_CLOSE, 0, 0);
    RunLoopFor(50);
    ASSERT_TRUE(IsWindowEnabled(mainWindow));
    HoldVolume(0, 10);
    AddLock(0);
    HoldVolume(1, 90);
    AddLock(1);
    ClickTab(0);

    ClickTab(2);
    EXPECT_TRUE(IsWindowVisible(PickerWindow()));
    EXPECT_FALSE(IsWindowEnabled(mainWindow));
    EXPECT_EQ(SelectedTab(Control(IDC_TABS)), 0);
    EXPECT_EQ(Text(IDC_VOLVALUE), "10");
}

// A picker that could not be created: "+" must not leave the window
// disabled, since nothing would enable it again. Destroyed, it is gone as
// one that never came.
TEST_F(LockTabs, PlusWithoutAPickerLeavesTheWindowEnabled) {
    DestroyNewLockDialog();
    ASSERT_EQ(PickerWindow(), nullptr);
    ClickTab(1);
    EXPECT_TRUE(IsWindowEnabled(mainWindow));
    EXPECT_EQ(SelectedTab(Control(IDC_TABS)), 0);
}

TEST_F(LockTabs, ClosingATabSelectsItsLeftNeighbourOrTheNewFirstTab) {
    struct Case {
        int closed;   // tab index of the closed lock
        int selected; // tab index selected afterwards
        int shown;    // device whose page is shown
    };
    // Devices 0, 1, 2 as tabs A, B, C: closing C selects B; closing A selects
    // B, now the first tab.
    const Case cases[] = {{2, 1, 1}, {0, 0, 1}};
    for (const Case& c : cases) {
        for (int device = 0; device < 3; ++device) {
            HoldVolume(device, 10 + 10 * device);
            AddLock(device);
        }
        ClickTab(c.closed);
        ASSERT_EQ(SelectedTab(Control(IDC_TABS)), c.closed);
        int closedDevice = c.closed;

        ClickCloseButton();

        EXPECT_EQ(Tabs().size(), 3u) << "closed tab " << c.closed;
        EXPECT_EQ(SelectedTab(Control(IDC_TABS)), c.selected) << "closed tab " << c.closed;
        EXPECT_EQ(SelectedDeviceIndex(), c.shown) << "closed tab " << c.closed;
        EXPECT_EQ(Text(IDC_VOLVALUE), std::to_string(10 + 10 * c.shown));
        EXPECT_FALSE(DeviceLockTable[closedDevice].flags & LOCK_ACTIVE);
        EXPECT_EQ(DeviceLockTable[closedDevice].mixer, nullptr);
        PaintTabs();
        EXPECT_TRUE(Visible(IDC_CLOSETAB));

        // Back to the welcome state for the next case: two locks are left.
        for (int left = 2; left > 0 && SelectedDeviceIndex() >= 0; --left)
            ClickCloseButton();
        ASSERT_EQ(SelectedDeviceIndex(), -1) << "the welcome state did not come back";
    }
}

TEST_F(LockTabs, ClosingTheLastLockGivesTheWelcomePageBack) {
    AddLock(2);
    unsigned long long start = SimLogEnd();
    ClickCloseButton();

    ExpectWelcomeState();
    EXPECT_EQ(DeviceLockTable[2].flags & LOCK_ACTIVE, 0u);
    EXPECT_EQ(DeviceLockTable[2].mixer, nullptr);
    std::vector<SimEvent> events = SimEventsSince(start);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front().call, SIM_CALL_CLOSE);
}

TEST_F(LockTabs, ReaddedDeviceResumesItsSettingsAndGetsItsVolumeBeforeThePage) {
    AddLock(0);
    DeviceLock& lock = DeviceLockTable[0];
    lock.flags |= LOCK_VOLUME;
    lock.lockedVolume = PercentToLevel(57);
    ClickCloseButton();
    ASSERT_EQ(lock.flags, LOCK_VOLUME);
    SimSetVolume(0, 1000);
    SimSetMute(0, 1);
    unsigned long long start = SimLogEnd();

    PostMessageA(mainWindow, WM_ADDLOCK, 0, 0);
    Drain();

    EXPECT_EQ(lock.flags, LOCK_VOLUME | LOCK_ACTIVE);
    EXPECT_EQ(lock.lockedVolume, 37411);
    EXPECT_EQ(SimGetVolume(0), 37411u);
    // The device is opened, then given the held volume, then the page reads
    // the unlocked mute switch.
    std::vector<SimEvent> events = SimEventsSince(start);
    auto first = [&](int call, DWORD control) {
        size_t i = 0;
        while (i < events.size() && !(events[i].call == call && events[i].device == 0 &&
                                      (control == SIM_NONE || events[i].control == control)))
            ++i;
        return i;
    };
    size_t opened = first(SIM_CALL_OPEN, SIM_NONE);
    size_t written = first(SIM_CALL_SET_CONTROL_DETAILS, SIM_NONE);
    size_t pageRead = first(SIM_CALL_GET_CONTROL_DETAILS, lock.muteControlId);
    ASSERT_LT(pageRead, events.size()) << "the page did not read the mute switch";
    ASSERT_LT(written, events.size()) << "nothing written";
    ASSERT_LT(opened, written) << "written before it was opened";
    EXPECT_EQ(events[opened].result, static_cast<MMRESULT>(MMSYSERR_NOERROR));
    EXPECT_EQ(events[written].control, lock.volumeControlId);
    EXPECT_EQ(events[written].value, 37411u);
    EXPECT_LT(written, pageRead) << "the page read the device before it was held";

    EXPECT_EQ(Text(IDC_VOLVALUE), "57");
    EXPECT_EQ(SendMessageA(Control(IDC_VOLLOCK), BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_TRUE(IsWindowEnabled(Control(IDC_VOLSLIDER)));
    EXPECT_EQ(SendMessageA(Control(IDC_MUTED), BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_FALSE(IsWindowEnabled(Control(IDC_MUTED)));
}

TEST_F(LockTabs, PageOfAnUnlockedDeviceShowsTheDeviceGreyedOut) {
    SimSetVolume(1, 65000);
    SimSetMute(1, 1);
    AddLock(1);

    EXPECT_EQ(Text(IDC_VOLVALUE), "99");
    EXPECT_EQ(SendMessageA(Control(IDC_VOLSLIDER), TBM_GETPOS, 0, 0), 99);
    for (int id : {IDC_VOLSLIDER, IDC_VOLLABEL, IDC_VOLVALUE, IDC_MUTED})
        EXPECT_FALSE(IsWindowEnabled(Control(id))) << "control " << id;
    for (int id : {IDC_VOLLOCK, IDC_MUTELOCK}) {
        EXPECT_TRUE(IsWindowEnabled(Control(id))) << "control " << id;
        EXPECT_EQ(SendMessageA(Control(id), BM_GETCHECK, 0, 0), BST_UNCHECKED);
    }
    EXPECT_EQ(SendMessageA(Control(IDC_MUTED), BM_GETCHECK, 0, 0), BST_CHECKED);
    // Showing the page wrote nothing.
    EXPECT_EQ(SimGetVolume(1), 65000u);
}

// Any process can post to the main window; a forged index must not reach
// past the table, and a forged close click must not touch the strip.
TEST_F(LockTabs, ForgedMessagesLeaveTheStripAndTheTableAlone) {
    AddLock(1);
    std::vector<Tab> tabs = Tabs();
    std::vector<DeviceLock> before(DeviceLockTable, DeviceLockTable + deviceCount);
    unsigned long long start = SimLogEnd();

    std::vector<LPARAM> forged = {-1, 3, 16, 0x7FFFFFFF};
    if (sizeof(LPARAM) > 4)
        forged.push_back(static_cast<LPARAM>(static_cast<long long>(1) << 32));
    for (LPARAM device : forged)
        EXPECT_FALSE(AddLockTab(device)) << device;
    for (LPARAM device : forged)
        PostMessageA(mainWindow, WM_ADDLOCK, 0, device);
    RunLoopFor(50);

    EXPECT_TRUE(IsWindow(mainWindow));
    EXPECT_EQ(Tabs(), tabs);
    EXPECT_EQ(SelectedTab(Control(IDC_TABS)), 0);
    EXPECT_EQ(memcmp(before.data(), DeviceLockTable, before.size() * sizeof(DeviceLock)), 0);
    for (const SimEvent& event : SimEventsSince(start))
        EXPECT_EQ(event.call, SIM_CALL_GET_CONTROL_DETAILS) << "only the mute poll's reads";

    // A close click with no lock tab selected.
    ClickCloseButton();
    ASSERT_EQ(SelectedDeviceIndex(), -1);
    PostMessageA(mainWindow, WM_COMMAND, MAKEWPARAM(IDC_CLOSETAB, BN_CLICKED),
                 reinterpret_cast<LPARAM>(Control(IDC_CLOSETAB)));
    RunLoopFor(50);
    ExpectWelcomeState();
}

namespace {

// More lock tabs than the strip shows: it scrolls, with its arrows.
class ScrolledStrip : public ::testing::Test {
  protected:
    void SetUp() override {
        SimReset();
        for (int i = 0; i < DEVICES; ++i)
            SimAddDevice(("Conference Microphone No " + std::to_string(i)).c_str());
        ASSERT_NE(StartMainWindow(), nullptr);
        for (int i = 0; i < DEVICES; ++i)
            AddLock(i);
        arrows_ = FindWindowExA(Control(IDC_TABS), nullptr, UPDOWN_CLASSA, nullptr);
    }
    void TearDown() override { EXPECT_TRUE(CloseMainWindow()); }

    // What the strip's arrows do: show the tabs from the given one on (as far
    // as the strip scrolls). Wine's strip moves one tab per message.
    void ScrollTo(int firstTab) {
        for (int step = 0; step < DEVICES + 1; ++step)
            SendMessageA(Control(IDC_TABS), WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, firstTab),
                         reinterpret_cast<LPARAM>(arrows_));
        PaintTabs();
    }

    // The close button stands on the selected tab, as drawn now.
    void ExpectButtonOnSelectedTab() {
        ASSERT_TRUE(Visible(IDC_CLOSETAB));
        RECT tab = {}, button = {};
        SendMessageA(Control(IDC_TABS), TCM_GETITEMRECT, SelectedTab(Control(IDC_TABS)),
                     reinterpret_cast<LPARAM>(&tab));
        GetWindowRect(Control(IDC_CLOSETAB), &button);
        MapWindowPoints(nullptr, mainWindow, reinterpret_cast<POINT*>(&button), 2);
        EXPECT_EQ(button.left, tab.right - 18);
        EXPECT_EQ(button.top, tab.top + 4);
    }

    static const int DEVICES = 8;
    HWND arrows_ = nullptr;
};

} // namespace

TEST_F(ScrolledStrip, CloseButtonHidesWhileTheSelectedTabIsOutOfView) {
    ASSERT_NE(arrows_, nullptr);
    ASSERT_TRUE(IsWindowVisible(arrows_)) << "the strip does not overflow";
    // The last lock added is selected and in view.
    PaintTabs();
    ExpectButtonOnSelectedTab();

    // Scrolled back to the first tab, the selected one lies past the arrows.
    ScrollTo(0);
    EXPECT_FALSE(Visible(IDC_CLOSETAB)) << "the button stands over another tab";

    // The first tab selected, then scrolled out to the left: the selected tab
    // is not drawn at all, the tabs in view hide the button.
    ClickTab(0);
    PaintTabs();
    ExpectButtonOnSelectedTab();
    ScrollTo(DEVICES);
    EXPECT_FALSE(Visible(IDC_CLOSETAB)) << "the button stands over another tab";
    ScrollTo(0);
    ExpectButtonOnSelectedTab();
}
