// The main window while devices come and go: the system's notice, the look
// at the device set that follows it, and what the tab strip, the page and
// the picker then show.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/device_lock.h"
#include "core/process_handles.h"
#include "mixer/lock_enforcement.h"
#include "sim/sim_mixer.h"
#include "tests/support/main_window_fixture.h"
#include "tests/support/sim_devices.h"
#include "tests/support/sim_log.h"
#include "tests/support/waits.h"
#include "tests/support/window_reading.h"
#include "ui/controls.h"
#include "ui/device_watch.h"
#include "ui/lock_page.h"
#include "ui/lock_tabs.h"
#include "ui/new_lock_dialog.h"

namespace {

const int DESK = 0, HEADSET = 1, LINE_IN = 2;
// The system's notice, a settle and a look, with room for a loaded machine.
const int LOOK_TIMEOUT_MS = 3000;
// A lock holds its device within this long of the first notice.
const DWORD HELD_WITHIN_MS = 1000;

bool NoticeShown() {
    return IsWindowVisible(Control(IDC_NOTCONNECTED)) != FALSE;
}

std::vector<std::string> PickerItems() {
    HWND list = GetDlgItem(PickerWindow(), IDC_DLG_DEVICES);
    std::vector<std::string> items;
    int count = static_cast<int>(SendMessageA(list, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        char text[64] = "";
        SendMessageA(list, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
        items.push_back(text);
    }
    return items;
}

class DeviceWatch : public ::testing::Test {
  protected:
    void SetUp() override {
        SimReset();
        for (const char* name : {"Desk Microphone", "USB Headset Mic", "Line In"})
            SimAddDevice(name);
        ASSERT_NE(StartMainWindow(), nullptr);
    }
    void TearDown() override { EXPECT_TRUE(CloseMainWindow()); }

    // As at the start, for the next case of a table.
    void StartAgain() {
        ASSERT_TRUE(CloseMainWindow());
        SetUp();
    }

    // A lock on the headset at 70 %, held muted, its page shown.
    void LockHeadset() {
        DeviceLock& headset = DeviceLockTable[HEADSET];
        headset.flags = LOCK_VOLUME | LOCK_MUTE;
        headset.lockedVolume = PercentToLevel(70);
        headset.lockedMute = LOCKED_MUTED;
        PostMessageA(mainWindow, WM_ADDLOCK, 0, HEADSET);
        ASSERT_TRUE(RunLoopUntil([] { return DeviceLockTable[HEADSET].mixer != nullptr; }, 1000));
    }

    // The headset unplugged and its lock waiting, its page shown.
    void UnplugLockedHeadset() {
        LockHeadset();
        ASSERT_EQ(SimRemoveDevice(HEADSET), 0);
        SimAnnounceDeviceChange();
        ASSERT_TRUE(
            RunLoopUntil([] { return !IsConnected(DeviceLockTable[HEADSET]); }, LOOK_TIMEOUT_MS));
        // Past the second look of that notice.
        RunLoopFor(DEVICE_RECHECK_MS + 200);
    }
};

} // namespace

TEST_F(DeviceWatch, LockFollowsItsDeviceOutAndBackIn) {
    LockHeadset();
    ASSERT_FALSE(NoticeShown());

    // Unplugged: the tab stays, the page shows what is held and says so.
    ASSERT_EQ(SimRemoveDevice(HEADSET), 0);
    SimAnnounceDeviceChange();
    ASSERT_TRUE(
        RunLoopUntil([] { return !IsConnected(DeviceLockTable[HEADSET]); }, LOOK_TIMEOUT_MS));
    EXPECT_EQ(DeviceLockTable[HEADSET].mixer, nullptr);
    EXPECT_EQ(SelectedDeviceIndex(), HEADSET);
    EXPECT_TRUE(NoticeShown());
    EXPECT_EQ(SliderPosition(), 70);
    EXPECT_EQ(SendMessageA(Control(IDC_MUTED), BM_GETCHECK, 0, 0), BST_CHECKED);

    // Plugged in again, reset by the system: held again within the settle.
    int back = SimAddDevice("USB Headset Mic");
    SimSetVolume(back, 65535);
    TimeUntilHeld untilHeld;
    SimAnnounceDeviceChange();
    ASSERT_TRUE(RunLoopUntil([&] { return untilHeld.Seen(SimGetVolume(back) == LevelOf(70)); },
                             HELD_WITHIN_MS))
        << "not held within " << HELD_WITHIN_MS << " ms of the notice";
    untilHeld.Report("the notice");
    EXPECT_NE(SimGetMute(back), 0u);
    EXPECT_EQ(DeviceLockTable[HEADSET].waveInId, back);
    EXPECT_FALSE(NoticeShown());
    EXPECT_EQ(SelectedDeviceIndex(), HEADSET);
}

// The picker lists the devices connected when it opens, in wave-input
// order, and a choice names the record of the device chosen, not the device
// that had its number before.
TEST_F(DeviceWatch, PickerOffersTheConnectedDevicesAndPicksByRecord) {
    ASSERT_EQ(SimRemoveDevice(DESK), 0);
    SimAddDevice("Webcam Mic");
    SimAnnounceDeviceChange();
    ASSERT_TRUE(RunLoopUntil([] { return deviceCount == 4; }, LOOK_TIMEOUT_MS));

    ShowNewLockDialog();
    EXPECT_EQ(PickerItems(),
              (std::vector<std::string>{"USB Headset Mic", "Line In", "Webcam Mic"}));
    // Item 1 is Line In, wave-input device 1 now, but record 2.
    SendMessageA(GetDlgItem(PickerWindow(), IDC_DLG_DEVICES), CB_SETCURSEL, 1, 0);
    SendMessageA(PickerWindow(), WM_COMMAND, MAKEWPARAM(IDC_DLG_OK, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(PickerWindow(), IDC_DLG_OK)));
    ASSERT_TRUE(RunLoopUntil([] { return !IsWindowVisible(PickerWindow()); }, 1000));
    EXPECT_EQ(SelectedDeviceIndex(), LINE_IN);
    EXPECT_TRUE(DeviceLockTable[LINE_IN].flags & LOCK_ACTIVE);
    EXPECT_NE(DeviceLockTable[LINE_IN].mixer, nullptr);
    EXPECT_EQ(DeviceLockTable[HEADSET].flags, 0u);

    // While it is up, the picker follows the devices, keeping the choice.
    ShowNewLockDialog();
    SendMessageA(GetDlgItem(PickerWindow(), IDC_DLG_DEVICES), CB_SETCURSEL, 2, 0);
    ASSERT_EQ(SimInsertDevice(0, "Desk Microphone"), 0);
    SimAnnounceDeviceChange();
    ASSERT_TRUE(RunLoopUntil([] { return IsConnected(DeviceLockTable[DESK]); }, LOOK_TIMEOUT_MS));
    EXPECT_EQ(PickerItems(), (std::vector<std::string>{"Desk Microphone", "USB Headset Mic",
                                                       "Line In", "Webcam Mic"}));
    EXPECT_EQ(SendMessageA(GetDlgItem(PickerWindow(), IDC_DLG_DEVICES), CB_GETCURSEL, 0, 0), 3);
    HideNewLockDialog();
}

// A pick that arrives after its device went is dropped: the lock of a
// device that is not connected only waits when it was loaded as waiting.
TEST_F(DeviceWatch, AddLockForADeviceThatIsNotConnectedIsDropped) {
    ASSERT_EQ(SimRemoveDevice(HEADSET), 0);
    SimAnnounceDeviceChange();
    ASSERT_TRUE(
        RunLoopUntil([] { return !IsConnected(DeviceLockTable[HEADSET]); }, LOOK_TIMEOUT_MS));
    unsigned long long mark = SimLogEnd();
    for (LPARAM device : {static_cast<LPARAM>(HEADSET), static_cast<LPARAM>(deviceCount)}) {
        SCOPED_TRACE(device);
        EXPECT_EQ(SendMessageA(mainWindow, WM_ADDLOCK, 0, device), 0);
        EXPECT_EQ(TabCount(Control(IDC_TABS)), 2) << "a tab was added";
    }
    EXPECT_EQ(DeviceLockTable[HEADSET].flags, 0u);
    EXPECT_EQ(SelectedDeviceIndex(), -1);
    EXPECT_EQ(CallsSince(mark, GetCurrentProcessId(), SIM_CALL_OPEN), 0) << "a mixer was opened";
    EXPECT_TRUE(IsWindowVisible(Control(IDC_WELCOME))) << "the welcome page went";

    // One loaded as waiting gets its tab.
    DeviceLockTable[HEADSET].flags = LOCK_ACTIVE;
    PostMessageA(mainWindow, WM_ADDLOCK, 0, HEADSET);
    RunLoopFor(50);
    EXPECT_EQ(SelectedDeviceIndex(), HEADSET);
    EXPECT_TRUE(NoticeShown());
    EXPECT_EQ(CallsSince(mark, GetCurrentProcessId(), SIM_CALL_OPEN), 0);
}

// The settle timer starts over at each notice, but the look comes at most a
// second after the first notice of a burst.
TEST(DeviceLookDelay, SettlesButNeverPastTheDeadline) {
    const DWORD cases[][2] = {
        {0, DEVICE_SETTLE_MS},
        {500, DEVICE_SETTLE_MS},
        {DEVICE_LOOK_DEADLINE_MS - DEVICE_SETTLE_MS, DEVICE_SETTLE_MS},
        {DEVICE_LOOK_DEADLINE_MS - 50, 50},
        {DEVICE_LOOK_DEADLINE_MS - 5, USER_TIMER_MINIMUM},
        {DEVICE_LOOK_DEADLINE_MS, USER_TIMER_MINIMUM},
        {60000, USER_TIMER_MINIMUM},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DeviceLookDelay(c[0]), c[1]) << c[0] << " ms after the first notice";
}

// A flaky hub: notices every 100 ms for three seconds. The headset that
// came with the first of them is held within a second, not after the burst.
TEST_F(DeviceWatch, ANoticeStreamDoesNotPutTheLookOff) {
    UnplugLockedHeadset();
    int back = SimInsertDeviceWithVolume(HEADSET, "USB Headset Mic", 65535);
    TimeUntilHeld untilHeld;
    DWORD first = GetTickCount();
    DWORD lastNotice = first - 100;
    RunLoopUntil(
        [&] {
            DWORD now = GetTickCount();
            untilHeld.Seen(HeldAt(back, 70, true));
            if (now - first < 3000 && now - lastNotice >= 100) {
                SimAnnounceDeviceChange();
                lastNotice = now;
            }
            return now - first >= 3000;
        },
        4000);
    DWORD heldAfter = untilHeld.Report("the first notice of the stream");
    EXPECT_NE(heldAfter, TimeUntilHeld::NOT_HELD) << "not held during the stream";
    EXPECT_LE(heldAfter, HELD_WITHIN_MS);
}

// Devices whose set settles only after the first look: a name that answers
// late, a hub's second device that comes a second after the first without a
// notice of its own. The second look takes them over.
TEST_F(DeviceWatch, TheSecondLookTakesOverWhatSettledLate) {
    for (bool lateName : {true, false}) {
        SCOPED_TRACE(lateName ? "a name that answers late" : "a hub's second device");
        UnplugLockedHeadset();
        SimAddDevice("Webcam Mic");
        int back = -1;
        if (lateName) {
            back = SimInsertDeviceWithVolume(HEADSET, "USB Headset Mic", 65535);
            SimSetFault(back, SIM_FAULT_LINE, MMSYSERR_NODRIVER);
        }
        SimAnnounceDeviceChange();
        ASSERT_TRUE(RunLoopUntil([] { return deviceCount == 4; }, LOOK_TIMEOUT_MS));
        RunLoopFor(800);
        if (lateName) {
            EXPECT_FALSE(IsConnected(DeviceLockTable[HEADSET])) << "a name that did not answer";
            SimSetFault(back, SIM_FAULT_LINE, 0);
        } else {
            back = SimInsertDeviceWithVolume(HEADSET, "USB Headset Mic", 65535);
        }
        EXPECT_TRUE(RunLoopUntil([&] { return HeldAt(back, 70, true); }, DEVICE_RECHECK_MS + 1000))
            << "not taken over by the second look";
        EXPECT_FALSE(NoticeShown());
        StartAgain();
    }
}

// A device whose open fails leaves its lock not held: the tab and the page
// say so (not that it is unplugged), and it is tried again, with no further
// notice, until it opens. So with a driver still starting, and with one that
// answers as a gone device would while it is listed.
TEST_F(DeviceWatch, AnOpenThatFailsIsTriedAgainWithoutANotice) {
    for (MMRESULT code : {MMSYSERR_NOTENABLED, MMSYSERR_BADDEVICEID}) {
        SCOPED_TRACE(code);
        UnplugLockedHeadset();
        int back = SimInsertDeviceWithVolume(HEADSET, "USB Headset Mic", 65535);
        SimSetFault(back, SIM_FAULT_OPEN, code);
        SimAnnounceDeviceChange();
        ASSERT_TRUE(
            RunLoopUntil([] { return IsConnected(DeviceLockTable[HEADSET]); }, LOOK_TIMEOUT_MS));
        EXPECT_TRUE(NoticeShown());
        EXPECT_EQ(Text(IDC_NOTCONNECTED),
                  "Device does not answer yet: the\nlock holds once it does.");

        RunLoopFor(DEVICE_RECHECK_MS + 500);
        EXPECT_TRUE(IsConnected(DeviceLockTable[HEADSET]));
        EXPECT_EQ(Text(IDC_NOTCONNECTED),
                  "Device does not answer yet: the\nlock holds once it does.");
        TimeUntilHeld untilHeld;
        SimSetFault(back, SIM_FAULT_OPEN, 0);
        EXPECT_TRUE(RunLoopUntil([&] { return untilHeld.Seen(HeldAt(back, 70, true)); },
                                 DEVICE_RETRY_MS + 1000))
            << "not tried again";
        untilHeld.Report("the device answered");
        EXPECT_TRUE(RunLoopUntil([] { return !NoticeShown(); }, 500));
        StartAgain();
    }
}

// Unplugged and plugged in again at its place with no notice from the
// system: the poll's read fails as on a gone device, and that alone asks for
// the full look, which opens the device again and holds it.
TEST_F(DeviceWatch, AFailedCallAloneBringsALockBackToItsDevice) {
    LockHeadset();
    ASSERT_EQ(SimRemoveDevice(HEADSET), 0);
    TimeUntilHeld untilHeld;
    ASSERT_EQ(SimInsertDeviceWithVolume(HEADSET, "USB Headset Mic", 65535), HEADSET);
    EXPECT_TRUE(
        RunLoopUntil([&] { return untilHeld.Seen(HeldAt(HEADSET, 70, true)); }, HELD_WITHIN_MS))
        << "the dead handle was kept";
    untilHeld.Report("the silent replug");
    EXPECT_TRUE(RunLoopUntil([] { return SimOrphanHandles() == 0; }, 500));
    SimDeviceInfo info = {};
    ASSERT_EQ(SimGetDevice(HEADSET, &info), 0);
    EXPECT_EQ(info.openHandles, 1);
}

// The poll finds a dead handle on every pass until the look. Only the first
// of those failures counts as a notice: it puts a look that is due off by
// the settle, and the others add nothing, so that the look comes a settle
// after it and not at the deadline.
TEST_F(DeviceWatch, OnlyTheFirstFailedCallSinceTheLastLookCountsAsANotice) {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    for (bool noticeFirst : {false, true}) {
        SCOPED_TRACE(noticeFirst ? "a look due from a notice" : "no look due");
        LockHeadset();
        unsigned long long mark = SimLogEnd();
        if (noticeFirst) {
            SimAnnounceDeviceChange();
            // Half the notice's settle.
            RunLoopFor(DEVICE_SETTLE_MS / 2);
        }
        // Unplugged and plugged in again at its place, with no notice.
        ASSERT_EQ(SimRemoveDevice(HEADSET), 0);
        ASSERT_EQ(SimInsertDeviceWithVolume(HEADSET, "USB Headset Mic", 65535), HEADSET);
        ASSERT_TRUE(RunLoopUntil([] { return HeldAt(HEADSET, 70, true); }, LOOK_TIMEOUT_MS));

        std::vector<SimEvent> events = SimEventsSince(mark);
        size_t failed = 0;
        while (failed < events.size() && !(events[failed].call == SIM_CALL_GET_CONTROL_DETAILS &&
                                           events[failed].result != MMSYSERR_NOERROR))
            ++failed;
        size_t look = 0;
        while (look < events.size() && events[look].call != SIM_CALL_GET_NUM_DEVS)
            ++look;
        ASSERT_LT(failed, events.size()) << "no failed call";
        ASSERT_LT(failed, look) << "the look came before the failed call: the loop was held up";
        ASSERT_LT(look, events.size()) << "no look";
        double ms = static_cast<double>(events[look].time - events[failed].time) * 1000.0 /
                    static_cast<double>(frequency.QuadPart);
        // The poll reads the dead handle at every pace until the look: a
        // longer gap between two reads, or between the last and the look, is
        // a time the loop was held up (a busy machine), and the look's timer
        // can be late by as much.
        double heldUpMs = 0;
        long long lastRead = events[failed].time;
        for (size_t i = failed + 1; i <= look; ++i) {
            if (i < look && (events[i].call != SIM_CALL_GET_CONTROL_DETAILS ||
                             events[i].device != events[failed].device))
                continue;
            double gap = static_cast<double>(events[i].time - lastRead) * 1000.0 /
                         static_cast<double>(frequency.QuadPart);
            heldUpMs = std::max(heldUpMs, gap - MUTE_POLL_PACE_MS);
            lastRead = events[i].time;
        }
        printf("the look came %.0f ms after the first failed call; the loop held up %.0f ms\n", ms,
               heldUpMs);
        EXPECT_GE(ms, DEVICE_SETTLE_MS - 20.0) << "the failure did not count as a notice";
        EXPECT_LT(ms, (DEVICE_SETTLE_MS + DEVICE_LOOK_DEADLINE_MS) / 2.0 + heldUpMs)
            << "the failures after the first put the look off";

        // As at the start, for the other case.
        ASSERT_TRUE(CloseMainWindow());
        SimReset();
        for (const char* name : {"Desk Microphone", "USB Headset Mic", "Line In"})
            SimAddDevice(name);
        ASSERT_NE(StartMainWindow(), nullptr);
    }
}

// A wake is announced twice (the automatic resume, then the one the user
// sees), and the drivers go on resetting levels silently after it: one look
// and one write at the wake, and one more write a few seconds later, which
// sets back what was reset after the first. A sleep and a wake before that
// second write make a wake of their own.
TEST_F(DeviceWatch, AWakeLooksOnceAndWritesTheLocksAgainAfterTheDrivers) {
    LockHeadset();
    // The first poll mutes it; the echoes of the writes are taken.
    ASSERT_TRUE(RunLoopUntil([] { return HeldAt(HEADSET, 70, true); }, 1000));
    RunLoopFor(200);
    const DWORD HELD = LevelOf(70), RESET = 65535;
    DWORD woke = 0;
    for (int wake = 0; wake < 2; ++wake) {
        SCOPED_TRACE(wake == 0 ? "a wake" : "a sleep and a wake before its second write");
        if (wake > 0)
            SendMessageA(mainWindow, WM_POWERBROADCAST, PBT_APMSUSPEND, 0);
        unsigned long long mark = SimLogEnd();
        SimSetVolume(HEADSET, RESET);
        woke = GetTickCount();
        PostMessageA(mainWindow, WM_POWERBROADCAST, PBT_APMRESUMEAUTOMATIC, 0);
        PostMessageA(mainWindow, WM_POWERBROADCAST, PBT_APMRESUMESUSPEND, 0);
        ASSERT_TRUE(RunLoopUntil([&] { return SimGetVolume(HEADSET) == HELD; }, 500))
            << "not written at the wake";
        RunLoopFor(300);
        // One look: each device's name read once.
        EXPECT_EQ(CallsSince(mark, GetCurrentProcessId(), SIM_CALL_GET_LINE_INFO), 3)
            << "looks at the wake";
        EXPECT_EQ(CallsSince(mark, GetCurrentProcessId(), SIM_CALL_SET_CONTROL_DETAILS, HEADSET), 2)
            << "writes of the volume and the mute at the wake";
    }
    // A driver that resets the level after the broadcast, silently.
    unsigned long long mark = SimLogEnd();
    SimSetVolume(HEADSET, RESET);
    EXPECT_TRUE(RunLoopUntil([&] { return SimGetVolume(HEADSET) == HELD; }, WAKE_REWRITE_MS + 1000))
        << "the level reset after the wake stayed";
    DWORD second = GetTickCount() - woke;
    printf("written again %lu ms after the last wake\n", second);
    EXPECT_GE(second + 100, WAKE_REWRITE_MS) << "written again before the drivers are done";
    EXPECT_EQ(CallsSince(mark, GetCurrentProcessId(), SIM_CALL_SET_CONTROL_DETAILS, HEADSET), 2);
}
