#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>
#include <string.h>

#include <string>
#include <vector>

#include "core/device_lock.h"
#include "core/process_handles.h"
#include "mixer/lock_enforcement.h"
#include "sim/sim_mixer.h"
#include "tests/support/captured_output.h"
#include "tests/support/main_window_fixture.h"
#include "tests/support/mixer_tool.h"
#include "tests/support/sim_log.h"
#include "ui/controls.h"
#include "ui/lock_page.h"
#include "ui/lock_tabs.h"

namespace {

const DWORD VOLUME_ID = 3;
const DWORD MUTE_ID = 4;
const LONG SEVENTY_PERCENT = 45943;
const DWORD MUTED_MINUS_ONE = 0xFFFFFFFF;
const int HANDLED_TIMEOUT_MS = 5000;
// Long enough for the echo of a write-back to come and be answered.
const int SETTLE_MS = 60;

std::string PercentLabel() {
    char text[16] = "";
    GetWindowTextA(controlWindows[IDC_VOLVALUE], text, sizeof text);
    return text;
}

bool MutedChecked() {
    return SendMessageA(controlWindows[IDC_MUTED], BM_GETCHECK, 0, 0) == BST_CHECKED;
}

class LockEnforcement : public ::testing::Test {
  protected:
    void SetUp() override {
        SimReset();
        for (const char* name : {"Desk Microphone", "Headset Mic", "Line In"})
            SimAddDevice(name);
        SimSetControlIds(0, VOLUME_ID, MUTE_ID);
        SimSetControlIds(1, VOLUME_ID, MUTE_ID);
        // Neither control found apart: both IDs are 0.
        SimSetControlIds(2, 0, 0);
        ASSERT_NE(StartMainWindow(), nullptr);
    }
    void TearDown() override { EXPECT_TRUE(CloseMainWindow()); }

    // Another program sets a control through the mixer; the loop then runs
    // until this process has read the control since (the notification
    // handler or the poll answering the change), and a little longer.
    // Returns this process's writes from the change on.
    std::vector<SimEvent> ChangeFromOutside(int device, bool volume, DWORD value) {
        unsigned long long before = SimLogEnd();
        std::string arguments = "set " + std::to_string(device) + (volume ? " volume " : " mute ") +
                                std::to_string(value);
        EXPECT_EQ(RunMixerTool(arguments).status, 0u) << arguments;
        DWORD control = volume ? DeviceLockTable[device].volumeControlId
                               : DeviceLockTable[device].muteControlId;
        bool handled = RunLoopUntil(
            [&] {
                for (const SimEvent& event : SimEventsSince(before))
                    if (event.processId == GetCurrentProcessId() && event.device == device &&
                        event.call == SIM_CALL_GET_CONTROL_DETAILS && event.control == control)
                        return true;
                return false;
            },
            HANDLED_TIMEOUT_MS);
        EXPECT_TRUE(handled) << arguments << ": the program did not read the control";
        RunLoopFor(SETTLE_MS);
        return SimWritesSince(before, GetCurrentProcessId());
    }
};

} // namespace

TEST_F(LockEnforcement, ActivationOpensMarksActiveAndWritesOnlyTheHeldVolume) {
    SimSetMute(0, 0);
    DeviceLockTable[0].flags = LOCK_VOLUME | LOCK_MUTE;
    DeviceLockTable[0].lockedVolume = SEVENTY_PERCENT;
    DeviceLockTable[0].lockedMute = -1;
    DeviceLockTable[1].lockedVolume = 1312; // volume lock off: not applied
    unsigned long long before = SimLogEnd();

    ActivateLock(0);
    ActivateLock(1);

    for (int device : {0, 1}) {
        SCOPED_TRACE(device);
        EXPECT_NE(DeviceLockTable[device].mixer, nullptr);
        EXPECT_TRUE(DeviceLockTable[device].flags & LOCK_ACTIVE);
    }
    std::vector<SimEvent> writes = SimWritesSince(before, GetCurrentProcessId());
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].device, 0);
    EXPECT_EQ(writes[0].control, VOLUME_ID);
    EXPECT_EQ(writes[0].value, static_cast<DWORD>(SEVENTY_PERCENT));

    // The mute switch is left to the poll pass that follows.
    unsigned long long activated = SimLogEnd();
    RunLoopFor(30);
    writes = SimWritesSince(activated, GetCurrentProcessId());
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].control, MUTE_ID);
    EXPECT_EQ(writes[0].value, MUTED_MINUS_ONE);
}

TEST_F(LockEnforcement, ALockWhoseMixerDidNotOpenIsActiveAndTouchesNoDevice) {
    SimSetFault(1, SIM_FAULT_OPEN, MMSYSERR_BADDEVICEID);
    DeviceLockTable[1].flags = LOCK_VOLUME | LOCK_MUTE;
    DeviceLockTable[1].lockedVolume = SEVENTY_PERCENT;
    DeviceLockTable[1].lockedMute = -1;
    CapturedOutput output;
    unsigned long long before = SimLogEnd();

    ActivateLock(1);
    RunLoopFor(30);

    EXPECT_EQ(output.Text(), "Failed to open mixer for  1: 0x2\r\n");
    EXPECT_TRUE(DeviceLockTable[1].flags & LOCK_ACTIVE);
    EXPECT_EQ(DeviceLockTable[1].mixer, nullptr);
    // One open, which failed, and beside the listing of the devices no call
    // at all: none needs a handle it does not have.
    int opens = 0;
    for (const SimEvent& event : SimEventsSince(before)) {
        SCOPED_TRACE(std::string(SimCallName(event.call)) + " #" + std::to_string(event.sequence));
        if (event.call == SIM_CALL_OPEN) {
            ++opens;
            EXPECT_EQ(event.device, 1);
            EXPECT_EQ(event.result, static_cast<MMRESULT>(MMSYSERR_BADDEVICEID));
        } else {
            EXPECT_TRUE(event.call == SIM_CALL_GET_NUM_DEVS ||
                        event.call == SIM_CALL_GET_LINE_INFO || event.call == SIM_CALL_GET_ID)
                << "a call on no open mixer";
        }
    }
    EXPECT_EQ(opens, 1);
    EXPECT_EQ(SimGetVolume(0), 0u);
    EXPECT_EQ(SimGetMute(0), 0u);

    // Closed and made again, the lock tells of its failed open again: only
    // the retries of one lock keep quiet about the same failure.
    DeactivateLock(1);
    ActivateLock(1);
    EXPECT_EQ(output.Text(),
              "Failed to open mixer for  1: 0x2\r\nFailed to open mixer for  1: 0x2\r\n");
}

TEST_F(LockEnforcement, VolumeLockUndoesOnlyChangesOfTheHeldPercentage) {
    DeviceLockTable[0].flags = LOCK_VOLUME;
    DeviceLockTable[0].lockedVolume = SEVENTY_PERCENT;
    ActivateLock(0);
    SetTabs({0, -1}, 0);
    ShowPageVolume(12);
    RunLoopFor(SETTLE_MS);

    struct Case {
        DWORD level;
        bool writtenBack;
    };
    // 45547..46202 all read as 70 percent.
    const Case cases[] = {{45547, false}, {46202, false}, {46203, true}, {45546, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        std::vector<SimEvent> writes = ChangeFromOutside(0, true, c.level);
        if (c.writtenBack) {
            ASSERT_EQ(writes.size(), 1u);
            EXPECT_EQ(writes[0].control, VOLUME_ID);
            EXPECT_EQ(writes[0].value, static_cast<DWORD>(SEVENTY_PERCENT));
            EXPECT_EQ(SimGetVolume(0), static_cast<DWORD>(SEVENTY_PERCENT));
        } else {
            EXPECT_TRUE(writes.empty());
            EXPECT_EQ(SimGetVolume(0), c.level);
        }
        // The page of a locked volume is left alone.
        EXPECT_EQ(SliderPosition(), 12);
        EXPECT_EQ(PercentLabel(), "12");
        EXPECT_EQ(DeviceLockTable[0].lockedVolume, SEVENTY_PERCENT);
    }
}

TEST_F(LockEnforcement, VolumeLockOffMovesThePageOnlyForTheSelectedDevice) {
    for (int device : {0, 1}) {
        DeviceLockTable[device].lockedVolume = SEVENTY_PERCENT;
        ActivateLock(device);
    }
    SetTabs({0, 1, -1}, 0);
    ShowPageVolume(12);

    EXPECT_TRUE(ChangeFromOutside(1, true, 65000).empty());
    EXPECT_EQ(SliderPosition(), 12);
    EXPECT_EQ(PercentLabel(), "12");

    EXPECT_TRUE(ChangeFromOutside(0, true, 65000).empty());
    EXPECT_EQ(SliderPosition(), 99);
    EXPECT_EQ(PercentLabel(), "99");
    for (int device : {0, 1})
        EXPECT_EQ(DeviceLockTable[device].lockedVolume, SEVENTY_PERCENT) << device;
}

// A level read from the device is taken as unsigned: 25000000 x 100 passes
// the signed range, which would make it a negative percentage.
TEST_F(LockEnforcement, LevelReadFromTheDeviceIsConvertedAsUnsigned) {
    ActivateLock(0);
    SetTabs({0, -1}, 0);
    // Stored as given, past what the mixer calls accept; the notification is
    // posted as the mixer would post it.
    SimSetVolume(0, 25000000);
    SendMessageA(mainWindow, MM_MIXM_CONTROL_CHANGE,
                 reinterpret_cast<WPARAM>(DeviceLockTable[0].mixer), VOLUME_ID);
    EXPECT_EQ(PercentLabel(), "38148");
    EXPECT_EQ(SliderPosition(), 100);

    // The page of a lock that is off reads the device the same way.
    ShowLockPage(DeviceLockTable[0]);
    EXPECT_EQ(PercentLabel(), "38148");
}

TEST_F(LockEnforcement, MuteLockComparesStatesAndThePollRestoresWithoutNotifications) {
    SimSetMute(0, 1);
    DeviceLockTable[0].flags = LOCK_MUTE;
    DeviceLockTable[0].lockedMute = -1;
    unsigned long long before = SimLogEnd();
    ActivateLock(0);
    RunLoopFor(30);
    // -1 and 1 are both muted: the poll finds nothing to restore.
    EXPECT_TRUE(SimWritesSince(before, GetCurrentProcessId()).empty());

    SimSetNotify(0, FALSE);
    CapturedOutput output;
    std::vector<SimEvent> writes = ChangeFromOutside(0, false, 0);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].control, MUTE_ID);
    EXPECT_EQ(writes[0].value, MUTED_MINUS_ONE);
    EXPECT_EQ(SimGetMute(0), MUTED_MINUS_ONE);
    EXPECT_EQ(output.Text(), ""); // no notification came: the poll did it

    // A notification of the same state writes nothing either; the handler
    // takes the device's own value over.
    SimSetNotify(0, TRUE);
    EXPECT_TRUE(ChangeFromOutside(0, false, 1).empty());
    EXPECT_EQ(DeviceLockTable[0].lockedMute, 1);
    EXPECT_EQ(SimGetMute(0), 1u);
}

TEST_F(LockEnforcement, MuteLockOffFollowsTheDeviceAndTheCheckBoxOnlyWhenSelected) {
    ActivateLock(0);
    ActivateLock(1);
    SetTabs({0, 1, -1}, 1);
    ShowPageMuted(0);

    EXPECT_TRUE(ChangeFromOutside(0, false, 1).empty());
    EXPECT_EQ(DeviceLockTable[0].lockedMute, 1);
    EXPECT_FALSE(MutedChecked()); // it shows device 1

    EXPECT_TRUE(ChangeFromOutside(1, false, 1).empty());
    EXPECT_EQ(DeviceLockTable[1].lockedMute, 1);
    EXPECT_TRUE(MutedChecked());

    // Switched on now, the lock holds the state last seen.
    DeviceLockTable[0].flags |= LOCK_MUTE;
    std::vector<SimEvent> writes = ChangeFromOutside(0, false, 0);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].device, 0);
    EXPECT_EQ(writes[0].control, MUTE_ID);
    EXPECT_EQ(writes[0].value, 1u);
}

TEST_F(LockEnforcement, EveryNotificationIsReportedAndOnlyAForeignHandleIsAnswered) {
    ActivateLock(0);
    ActivateLock(2);
    RunLoopFor(SETTLE_MS);
    WPARAM lockHandle = reinterpret_cast<WPARAM>(DeviceLockTable[0].mixer);
    WPARAM equalIdsHandle = reinterpret_cast<WPARAM>(DeviceLockTable[2].mixer);
    WPARAM foreignHandle = lockHandle + equalIdsHandle + 0x1000;

    struct Case {
        WPARAM mixer;
        DWORD control;
        const char* lines;
        bool defaultProcessing;
    };
    const Case cases[] = {
        {foreignHandle, 5, "Line state changed:  5\r\n", false},
        {foreignHandle, 0xFFFFFFFF, "Line state changed: -1\r\n", false},
        {lockHandle, 77, "Line state changed:  77\r\n", true},
        {lockHandle, VOLUME_ID, "Line state changed:  3\r\nVolume state changed!\r\n", true},
        {lockHandle, MUTE_ID, "Line state changed:  4\r\nMute state changed!\r\n", true},
        // Both IDs 0: the volume ID is tested first.
        {equalIdsHandle, 0, "Line state changed:  0\r\nVolume state changed!\r\n", true},
        // Device 1 has no lock, so no mixer and IDs 0: a null handle must
        // not take it for its own.
        {0, 0, "Line state changed:  0\r\n", false},
        {0, MUTE_ID, "Line state changed:  4\r\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        DefWindowProcSpy spy;
        ASSERT_TRUE(spy.Installed());
        CapturedOutput output;
        LRESULT result = SendMessageA(mainWindow, MM_MIXM_CONTROL_CHANGE, c.mixer,
                                      static_cast<LPARAM>(c.control));
        EXPECT_EQ(result, 0);
        EXPECT_EQ(output.Text(), c.lines);
        std::vector<DefWindowProcSpy::Call> calls = spy.CallsFor(MM_MIXM_CONTROL_CHANGE);
        if (!c.defaultProcessing) {
            EXPECT_TRUE(calls.empty());
            continue;
        }
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].window, mainWindow);
        EXPECT_EQ(calls[0].wParam, c.mixer);
        EXPECT_EQ(calls[0].lParam, static_cast<LPARAM>(c.control));
    }
}

// A lock whose device cannot be read (its mixer did not open, or its reads
// fail) keeps the mute state it holds: a failed read is no state to take
// over, or the saved file would lose "mute=true".
TEST_F(LockEnforcement, UnreadableDeviceKeepsTheHeldMuteState) {
    const struct {
        const char* name;
        int fault;
        MMRESULT code;
    } cases[] = {
        {"mixer never opened", SIM_FAULT_OPEN, MMSYSERR_ALLOCATED},
        {"reads fail", SIM_FAULT_READ, MMSYSERR_ERROR},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SimSetFault(1, c.fault, c.code);
        DeviceLock& lock = DeviceLockTable[1];
        lock.flags = 0; // the mute lock is off: the lock follows the device
        lock.lockedMute = LOCKED_MUTED;
        PostMessageA(mainWindow, WM_ADDLOCK, 0, 1);
        RunLoopUntil([&] { return (lock.flags & LOCK_ACTIVE) != 0; }, HANDLED_TIMEOUT_MS);
        RunLoopFor(SETTLE_MS);
        EXPECT_EQ(lock.lockedMute, LOCKED_MUTED);
        // The device can be read again: its own state is taken over.
        SimSetFault(1, c.fault, 0);
        if (c.fault == SIM_FAULT_READ) {
            ASSERT_TRUE(RunLoopUntil([&] { return lock.lockedMute == 0; }, HANDLED_TIMEOUT_MS));
        }
        SendMessageA(mainWindow, WM_COMMAND, MAKEWPARAM(IDC_CLOSETAB, BN_CLICKED),
                     reinterpret_cast<LPARAM>(controlWindows[IDC_CLOSETAB]));
    }
}

// The poll reads every held lock, so it is where a device that went without
// a notice is found: it tells its caller, on every pass until the handle is
// closed, and only for failures that say the device has gone.
TEST_F(LockEnforcement, ThePollSaysWhenADeviceHasGone) {
    ActivateLock(0);
    ActivateLock(1);
    EXPECT_FALSE(PollMuteLocks());
    SimSetFault(1, SIM_FAULT_READ, MMSYSERR_ERROR);
    EXPECT_FALSE(PollMuteLocks());
    SimSetFault(1, SIM_FAULT_READ, MMSYSERR_NODRIVER);
    EXPECT_TRUE(PollMuteLocks());
    EXPECT_TRUE(PollMuteLocks());
    SimSetFault(1, SIM_FAULT_READ, MMSYSERR_NOERROR);
    ASSERT_EQ(SimRemoveDevice(0), 0);
    EXPECT_TRUE(PollMuteLocks());
    DeactivateLock(0);
    EXPECT_FALSE(PollMuteLocks());
}
