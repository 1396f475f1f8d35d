#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>
#include <string.h>

#include <string>
#include <vector>

#include "core/device_lock.h"
#include "core/process_handles.h"
#include "mixer/lock_enforcement.h"
#include "mixer/lock_rules.h"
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

// What the enforcement told the window side.
struct {
    std::vector<UndoneChange> undone, refused;
    std::vector<int> changed;
} told;
const LockActionWatch RECORDING_WATCH = {
    [](const UndoneChange& change) { told.undone.push_back(change); },
    [](const UndoneChange& refusal) { told.refused.push_back(refusal); },
    [](int device) { told.changed.push_back(device); },
};

// How many times a text occurs in another.
int Occurrences(const std::string& text, const std::string& part) {
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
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
        // In place of the window side's own, which counts and tells.
        told = {};
        SetLockActionWatch(&RECORDING_WATCH);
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

// A device that does not take a held value, because the call fails or
// because its own state wins (a hardware mute button, a knob), refuses it:
// told once, never counted as undone, written again at most once a second,
// and held again, without a count, once it takes the write.
TEST_F(LockEnforcement, ARefusingDeviceIsToldOnceRetriedOnceASecondAndHeldWhenItComesRound) {
    const struct {
        const char* name;
        bool mute;
        bool ownStateWins;
    } cases[] = {
        {"mute, the call fails", true, false},
        {"mute, its own state wins", true, true},
        {"volume, the call fails", false, false},
        {"volume, its own state wins", false, true},
    };
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    DeviceLock& lock = DeviceLockTable[0];
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SimSetMute(0, 0);
        SimSetVolume(0, 0);
        lock.flags = c.mute ? LOCK_MUTE : LOCK_VOLUME;
        lock.lockedVolume = SEVENTY_PERCENT;
        lock.lockedMute = LOCKED_MUTED;
        ActivateLock(0);
        auto holds = [&] {
            return c.mute ? SimGetMute(0) != 0
                          : SimGetVolume(0) == static_cast<DWORD>(SEVENTY_PERCENT);
        };
        ASSERT_TRUE(RunLoopUntil(holds, HANDLED_TIMEOUT_MS));
        RunLoopFor(SETTLE_MS);
        told = {};

        if (c.ownStateWins)
            SimSetKeep(0, c.mute ? SIM_KEEP_MUTE : SIM_KEEP_VOLUME);
        else
            SimSetFault(0, SIM_FAULT_WRITE, MMSYSERR_ERROR);
        // Its writes tell nobody: were each one's notice answered with
        // another write, the loop's drain would never end, and this test
        // with it, instead of failing.
        SimSetNotify(0, FALSE);
        CapturedOutput output;
        unsigned long long start = SimLogEnd();
        // The device changes by itself, and tells of it as the mixer does.
        DWORD stays = c.mute ? 0 : 20000;
        if (c.mute)
            SimSetMute(0, stays);
        else
            SimSetVolume(0, stays);
        PostMessageA(mainWindow, MM_MIXM_CONTROL_CHANGE, reinterpret_cast<WPARAM>(lock.mixer),
                     c.mute ? MUTE_ID : VOLUME_ID);
        RunLoopFor(2500);

        // At once, then once a second: at 0, 1 and 2 s.
        std::vector<SimEvent> writes = SimWritesSince(start, GetCurrentProcessId());
        EXPECT_GE(writes.size(), 2u);
        EXPECT_LE(writes.size(), 3u);
        for (size_t i = 1; i < writes.size(); ++i)
            EXPECT_GE((writes[i].time - writes[i - 1].time) * 1000 / frequency.QuadPart, 950)
                << "write " << i;
        EXPECT_EQ(c.mute ? SimGetMute(0) : SimGetVolume(0), stays);
        EXPECT_TRUE(told.undone.empty()) << told.undone.size() << " counted as undone";
        ASSERT_EQ(told.refused.size(), 1u);
        EXPECT_EQ(told.refused[0].device, 0);
        EXPECT_EQ(told.refused[0].mute, c.mute);
        EXPECT_EQ(told.refused[0].found, stays);
        EXPECT_TRUE(Refuses(lock, c.mute));
        EXPECT_FALSE(Refuses(lock, !c.mute));
        EXPECT_EQ(ReadMuteLocks(DeviceLockTable, deviceCount),
                  c.mute ? MUTE_REFUSED : MUTE_NO_LOCK);
        // A failed call is written to the output once for the whole run.
        EXPECT_EQ(Occurrences(output.Text(), "Error #1 setting line info for Desk Microphone\r\n"),
                  c.ownStateWins ? 0 : 1);
        EXPECT_FALSE(told.changed.empty()) << "the window was not told";

        // It comes round, without a count: its own state back at the held
        // value (noticed at once, nothing written), or taking the next retry.
        told.changed.clear();
        unsigned long long round = SimLogEnd();
        if (c.ownStateWins) {
            if (c.mute)
                SimSetMute(0, 1);
            else
                SimSetVolume(0, SEVENTY_PERCENT);
            PostMessageA(mainWindow, MM_MIXM_CONTROL_CHANGE, reinterpret_cast<WPARAM>(lock.mixer),
                         c.mute ? MUTE_ID : VOLUME_ID);
            RunLoopFor(SETTLE_MS);
            EXPECT_TRUE(SimWritesSince(round, GetCurrentProcessId()).empty());
        }
        SimSetKeep(0, 0);
        SimSetFault(0, SIM_FAULT_WRITE, 0);
        SimSetNotify(0, TRUE);
        EXPECT_TRUE(RunLoopUntil(holds, 1500));
        RunLoopFor(SETTLE_MS);
        EXPECT_FALSE(Refuses(lock, c.mute));
        EXPECT_TRUE(told.undone.empty());
        EXPECT_EQ(told.refused.size(), 1u);
        EXPECT_FALSE(told.changed.empty()) << "the window was not told";
        EXPECT_EQ(ReadMuteLocks(DeviceLockTable, deviceCount),
                  c.mute ? MUTE_ALL_MUTED : MUTE_NO_LOCK);
        DeactivateLock(0);
    }
}

// A volume that moves in ten steps cannot read 60 %: the device takes the
// nearest step (56 %), and that is the held level as far as it can hold
// it. One write, its echo is no change, and another program's change is
// undone with one write and counted once.
TEST_F(LockEnforcement, AVolumeInStepsIsHeldAtItsNearestStepWithoutAFight) {
    const DWORD NEAREST = 36408; // 5 of 9 steps: 55.6 %
    SimSetSteps(0, 10);
    DeviceLock& lock = DeviceLockTable[0];
    lock.flags = LOCK_VOLUME;
    lock.lockedVolume = PercentToLevel(60);
    CapturedOutput output;
    unsigned long long start = SimLogEnd();
    ActivateLock(0);
    RunLoopFor(500);
    // The held level, and once more to see that the device lands there again.
    EXPECT_EQ(SimWritesSince(start, GetCurrentProcessId()).size(), 2u);
    EXPECT_EQ(SimGetVolume(0), NEAREST);
    EXPECT_TRUE(told.undone.empty());
    EXPECT_TRUE(told.refused.empty());
    EXPECT_FALSE(Refuses(lock, false));

    std::vector<SimEvent> writes = ChangeFromOutside(0, true, 65535);
    RunLoopFor(500);
    writes = SimWritesSince(start, GetCurrentProcessId());
    EXPECT_EQ(writes.size(), 3u);
    EXPECT_EQ(SimGetVolume(0), NEAREST);
    ASSERT_EQ(told.undone.size(), 1u);
    EXPECT_FALSE(told.undone[0].mute);
    EXPECT_EQ(told.undone[0].found, 65535u);
    EXPECT_EQ(told.undone[0].held, static_cast<LONG>(NEAREST)) << "what the device reads now";
    EXPECT_TRUE(told.refused.empty());
    // A notice of each of the three writes and of the outside change: a line
    // each, no flood.
    EXPECT_LE(Occurrences(output.Text(), "Volume state changed!"), 4);
}

// A level that another program sets between a write of the held volume
// and its read-back is no nearest level of the device's: the held level,
// written once more, lands on the held level, and a later change to that
// other level is undone too.
TEST_F(LockEnforcement, ALevelSetBetweenAWriteAndItsReadBackIsNotTakenForTheNearest) {
    const DWORD QUICKER = static_cast<DWORD>(PercentToLevel(66));
    DeviceLock& lock = DeviceLockTable[0];
    lock.flags = LOCK_VOLUME;
    lock.lockedVolume = SEVENTY_PERCENT;
    ActivateLock(0);
    RunLoopFor(SETTLE_MS);
    ASSERT_EQ(SimGetVolume(0), static_cast<DWORD>(SEVENTY_PERCENT));

    SimSetOvertake(0, QUICKER);
    ChangeFromOutside(0, true, 0);
    RunLoopFor(SETTLE_MS);
    EXPECT_EQ(SimGetVolume(0), static_cast<DWORD>(SEVENTY_PERCENT));
    ChangeFromOutside(0, true, QUICKER);
    EXPECT_EQ(SimGetVolume(0), static_cast<DWORD>(SEVENTY_PERCENT));
    ASSERT_EQ(told.undone.size(), 2u);
    EXPECT_EQ(told.undone[1].found, QUICKER);
    EXPECT_TRUE(told.refused.empty());
}

// How far the probe moves a device: away from the held level, within the
// mixer's range, the level itself where the range ends on that side.
TEST(LevelAwayFromHeld, MovesAwayFromTheHeldLevelWithinTheRange) {
    const struct {
        DWORD level;
        LONG held;
        DWORD distance;
        DWORD away;
    } cases[] = {
        {36408, 39321, 655, 35753},  // below the held level: further down
        {36408, 34734, 655, 37063},  // above it: further up
        {39321, 39321, 655, 38666},  // on it: down
        {500, 39321, 655, 0},        // down to the end of the range
        {0, 39321, 655, 0},          // at the end already
        {65300, 30000, 655, 65535},  // up to the end of the range
        {65535, 30000, 1310, 65535}, // at the end already
    };
    for (const auto& c : cases)
        EXPECT_EQ(LevelAwayFromHeld(c.level, c.held, c.distance), c.away)
            << c.level << " held " << c.held << " by " << c.distance;
}

// A write of the held volume that leaves the device where it was finds it
// either on its nearest step already or refusing: told apart by moving it a
// step away and writing the held level again, once for a run of refusals.
TEST_F(LockEnforcement, AVolumeThatStaysIsOnItsNearestStepOrRefusing) {
    // In 10 steps, 5 of 9 (55.6 %) is the nearest to 60 % and to 53 %.
    const DWORD NEAREST = 36408;
    const struct {
        const char* name;
        bool refusing;
        int heldPercent;
        DWORD startsAt;
    } cases[] = {
        {"a start on the nearest step, below the held level", false, 60, NEAREST},
        {"a start on the nearest step, above the held level", false, 53, NEAREST},
        {"a device that keeps its own level", true, 60, 20000},
    };
    DeviceLock& lock = DeviceLockTable[0];
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        told = {};
        SimSetSteps(0, c.refusing ? 0 : 10);
        SimSetKeep(0, c.refusing ? SIM_KEEP_VOLUME : 0);
        SimSetVolume(0, c.startsAt);
        lock.flags = LOCK_VOLUME;
        lock.lockedVolume = PercentToLevel(c.heldPercent);
        unsigned long long start = SimLogEnd();
        ActivateLock(0);
        RunLoopFor(1500);
        EXPECT_EQ(SimGetVolume(0), c.startsAt);
        EXPECT_TRUE(told.undone.empty()) << told.undone.size() << " counted as undone";
        EXPECT_EQ(told.refused.size(), c.refusing ? 1u : 0u);
        EXPECT_EQ(Refuses(lock, false), c.refusing);
        // The held level, at most 7 levels further and further away until
        // the device moves, and the held level again; for a device that
        // never moves, the retry a second later too.
        size_t writes = SimWritesSince(start, GetCurrentProcessId()).size();
        EXPECT_LE(writes, c.refusing ? 10u : 9u);
        if (c.refusing)
            continue;
        ChangeFromOutside(0, true, 65535);
        RunLoopFor(SETTLE_MS);
        EXPECT_EQ(SimGetVolume(0), c.startsAt);
        ASSERT_EQ(told.undone.size(), 1u);
        EXPECT_EQ(told.undone[0].held, static_cast<LONG>(c.startsAt));
        DeactivateLock(0);
    }
}

// A lock that starts, at load or added again, on a device in the other
// state sets it with its first write: no change of anyone's, nothing
// counted. Only what changes afterwards from outside is.
TEST_F(LockEnforcement, ALocksFirstWriteIsNoUndoneChange) {
    DeviceLock& lock = DeviceLockTable[0];
    lock.flags = LOCK_MUTE | LOCK_VOLUME;
    lock.lockedMute = LOCKED_MUTED;
    lock.lockedVolume = SEVENTY_PERCENT;
    for (const char* start : {"at load", "added again"}) {
        SCOPED_TRACE(start);
        SimSetMute(0, 0);
        SimSetVolume(0, 0);
        ActivateLock(0);
        ASSERT_TRUE(RunLoopUntil([] { return SimGetMute(0) != 0; }, HANDLED_TIMEOUT_MS));
        RunLoopFor(SETTLE_MS);
        EXPECT_EQ(SimGetVolume(0), static_cast<DWORD>(SEVENTY_PERCENT));
        EXPECT_TRUE(told.undone.empty()) << told.undone.size() << " counted";
        DeactivateLock(0);
    }
    ActivateLock(0);
    RunLoopFor(SETTLE_MS);
    ChangeFromOutside(0, false, 0);
    ASSERT_EQ(told.undone.size(), 1u);
    EXPECT_TRUE(told.undone[0].mute);
    EXPECT_EQ(told.undone[0].found, 0u);
}

// What the devices of the active mute locks read, as the icon, the menu's
// check mark and anyone who asks see it: only devices that are connected
// and open count, a device that could not be read is not muted, and one
// that refuses its held mute while it reads unmuted is named.
TEST(MuteReading, SaysWhatTheDevicesOfTheActiveMuteLocksRead) {
    auto lock = [](DWORD flags, bool known, DWORD value, bool refuses = false) {
        DeviceLock made = {};
        made.flags = flags | LOCK_ACTIVE;
        made.mixer = reinterpret_cast<HMIXER>(1);
        made.reading.mute = {value, known, refuses};
        return made;
    };
    DeviceLock muted = lock(LOCK_MUTE, true, 1);
    DeviceLock mutedAll = lock(LOCK_MUTE, true, MUTED_MINUS_ONE);
    DeviceLock unmuted = lock(LOCK_MUTE, true, 0);
    DeviceLock unread = lock(LOCK_MUTE, false, 1);
    DeviceLock refusing = lock(LOCK_MUTE, true, 0, true);
    // Held unmuted, it stays muted: it reads muted all the same.
    DeviceLock refusingMuted = lock(LOCK_MUTE, true, 1, true);
    DeviceLock volumeOnly = lock(LOCK_VOLUME, true, 1);
    DeviceLock notAnswering = lock(LOCK_MUTE, false, 0, true);
    notAnswering.mixer = nullptr;
    DeviceLock waiting = lock(LOCK_MUTE, false, 0);
    waiting.waveInId = NO_WAVE_IN;
    waiting.mixer = nullptr;
    DeviceLock closed = unmuted;
    closed.flags &= ~LOCK_ACTIVE;
    const struct {
        std::vector<DeviceLock> table;
        MuteReading reading;
    } cases[] = {
        {{}, MUTE_NO_LOCK},
        {{volumeOnly, notAnswering, waiting, closed}, MUTE_NO_LOCK},
        {{muted}, MUTE_ALL_MUTED},
        {{muted, mutedAll, refusingMuted, notAnswering, waiting, closed}, MUTE_ALL_MUTED},
        {{muted, unmuted}, MUTE_SOME_UNMUTED},
        {{unread, muted}, MUTE_SOME_UNMUTED},
        {{muted, refusing}, MUTE_REFUSED},
        {{refusing, unmuted}, MUTE_REFUSED},
        {{unmuted, refusing, muted}, MUTE_REFUSED},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(ReadMuteLocks(cases[i].table.data(), static_cast<int>(cases[i].table.size())),
                  cases[i].reading)
            << i;
}
