/*
 * Opens, closes, reads and writes one device's mixer controls through its DeviceLock record,
 * against the simulated mixer. The fixture adds four devices, lists them into DeviceLockTable and
 * creates the window that receives the mixer's notifications, so a test can start from a record by
 * its index. A test may then inject failures with SimSetFault, makes its calls, and compares the
 * record's fields, the diagnostic text held by CapturedOutput and the simulator's event log. The
 * log is read from a SimLogEnd mark, which has to be taken right before the calls under test, or
 * earlier events would be counted too.
 */
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "core/device_lock.h"
#include "core/process_handles.h"
#include "mixer/capture_devices.h"
#include "mixer/device_mixer.h"
#include "sim/sim_mixer.h"
#include "tests/support/captured_output.h"
#include "tests/support/outside_program.h"
#include "tests/support/sim_log.h"

namespace {

// Different from each other and from 0, so a mixed-up pair shows, and an ID still at 0 in a record
// is told from one that was found.
const DWORD VOLUME_ID = 7;
const DWORD MUTE_ID = 9;

// Brings a handle to the 32 bits in which it is compared with the log. The cast goes through
// UINT_PTR because a pointer cannot be cast directly to a narrower integer in a 64-bit build; the
// upper half is dropped there.
DWORD HandleValue(HMIXER mixer) {
    return static_cast<DWORD>(reinterpret_cast<UINT_PTR>(mixer));
}

class DeviceMixer : public ::testing::Test {
  protected:
    void SetUp() override {
        SimReset();
        for (const char* name : {"Desk Microphone", "Headset Mic", "Line In", "Webcam Mic"})
            SimAddDevice(name);
        // The IDs have to be in place before a test opens a mixer, because OpenDeviceMixer looks
        // them up and stores them in the record.
        for (int device = 0; device < 4; ++device)
            SimSetControlIds(device, VOLUME_ID, MUTE_ID);
        // Comes after all devices are added, so that record i stands for simulated device i; the
        // tests use one index for both.
        EnumerateCaptureDevices();
        // The notification target: a window of this thread.
        mainWindow = CreateWindowExA(0, "Static", "", 0, 0, 0, 10, 10, nullptr, nullptr,
                                     GetModuleHandleA(nullptr), nullptr);
        // A fatal failure in SetUp keeps GoogleTest from running the test body, which would have
        // no window to be notified.
        ASSERT_NE(mainWindow, nullptr);
        // Taken last, so that the calls made by the enumeration are not among the events a test
        // counts from here.
        start_ = SimLogEnd();
    }
    void TearDown() override {
        DestroyWindow(mainWindow);
        // The variable is not a member of the fixture, so the handle of the destroyed window would
        // otherwise still be in it after this test.
        mainWindow = nullptr;
    }

    unsigned long long start_ = 0;
};

} // namespace

TEST_F(DeviceMixer, OpensWithTheMainWindowAsTargetAndFindsBothControls) {
    DeviceLock& lock = DeviceLockTable[2];
    CapturedOutput output;
    EXPECT_EQ(OpenDeviceMixer(2, lock), 0u);
    EXPECT_EQ(output.Text(), "");
    ASSERT_NE(lock.mixer, nullptr);
    EXPECT_EQ(lock.volumeControlId, VOLUME_ID);
    EXPECT_EQ(lock.muteControlId, MUTE_ID);

    std::vector<SimEvent> events = SimEventsSince(start_);
    // One open and two lookups. This is an ASSERT because the indexes 0 to 2 used below would run
    // past a shorter vector.
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].call, SIM_CALL_OPEN);
    EXPECT_EQ(events[0].device, 2);
    EXPECT_EQ(events[0].value, 0x20010000u); // MIXER_OBJECTF_WAVEIN | CALLBACK_WINDOW
    EXPECT_EQ(events[0].handle, HandleValue(lock.mixer));
    // The volume control is looked up first, both on the fixed line through
    // the open handle.
    const DWORD types[] = {MIXERCONTROL_CONTROLTYPE_VOLUME, MIXERCONTROL_CONTROLTYPE_MUTE};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(events[1 + i].call, SIM_CALL_GET_LINE_CONTROLS);
        EXPECT_EQ(events[1 + i].handle, HandleValue(lock.mixer));
        EXPECT_EQ(events[1 + i].value, types[i]);
        EXPECT_EQ(events[1 + i].result, 0u);
    }

    // Another handle changes the device: the main window hears of it, with
    // the lock's handle and the control's ID.
    OutsideProgram other(SIM_LINE_ID);
    ASSERT_EQ(other.SetVolume(2, 1000), 0u);
    MSG message;
    // PeekMessageA does not wait: the notification must already be in this thread's queue when
    // SetVolume returns. The filter passes over other messages of the window.
    ASSERT_TRUE(PeekMessageA(&message, mainWindow, MM_MIXM_CONTROL_CHANGE, MM_MIXM_CONTROL_CHANGE,
                             PM_REMOVE));
    EXPECT_EQ(message.wParam, reinterpret_cast<WPARAM>(lock.mixer));
    EXPECT_EQ(message.lParam, static_cast<LPARAM>(VOLUME_ID));
}

TEST_F(DeviceMixer, FailedOpenWritesOneLineAndLooksNothingUp) {
    struct Case {
        int device;
        MMRESULT code;
        const char* line;
    };
    // The expected lines have two spaces before a one-digit device number, and the code in
    // upper-case hex without leading zeros. Each case takes another device, so its record is still
    // as the enumeration left it and the zero IDs show that nothing was looked up.
    const Case cases[] = {
        {3, 2, "Failed to open mixer for  3: 0x2\r\n"},
        {0, 0x40B, "Failed to open mixer for  0: 0x40B\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        SimSetFault(c.device, SIM_FAULT_OPEN, c.code);
        DeviceLock& lock = DeviceLockTable[c.device];
        unsigned long long before = SimLogEnd();
        CapturedOutput output;
        EXPECT_EQ(OpenDeviceMixer(c.device, lock), c.code);
        EXPECT_EQ(output.Text(), c.line);
        EXPECT_EQ(lock.mixer, nullptr);
        EXPECT_EQ(lock.volumeControlId, 0u);
        EXPECT_EQ(lock.muteControlId, 0u);
        std::vector<SimEvent> events = SimEventsSince(before);
        // The failed open is the only call: without a handle, neither control is looked up.
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].call, SIM_CALL_OPEN);
    }
}

TEST_F(DeviceMixer, AMissingControlWritesOneLineAndTheOtherIsStillFound) {
    struct Case {
        int fault;
        MMRESULT code;
        const char* line;
        DWORD volumeId, muteId;
    };
    const Case cases[] = {
        {SIM_FAULT_VOLUME_LOOKUP, 1025, "Error #1025 getting Headset Mic volume control!\r\n", 0,
         MUTE_ID},
        {SIM_FAULT_MUTE_LOOKUP, 1024, "Error #1024 getting Headset Mic mute control!\r\n",
         VOLUME_ID, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // A fault stays set until it is cleared, so the one from the previous case has to go
        // first, or both lookups would fail in the second case.
        SimSetFault(1, SIM_FAULT_VOLUME_LOOKUP, 0);
        SimSetFault(1, SIM_FAULT_MUTE_LOOKUP, 0);
        SimSetFault(1, c.fault, c.code);
        DeviceLock& lock = DeviceLockTable[1];
        // A failed lookup leaves the earlier ID in the record. Without this reset the second case
        // would still find mute ID 9 from the first, where it expects 0.
        lock = DeviceLock{};
        // The reset wiped the name too, and the diagnostic line prints it.
        strcpy(lock.deviceName, "Headset Mic");
        CapturedOutput output;
        // A missing control does not make the open fail: the result is 0 and the handle stays open
        // for the control that was found.
        EXPECT_EQ(OpenDeviceMixer(1, lock), 0u);
        EXPECT_EQ(output.Text(), c.line);
        EXPECT_NE(lock.mixer, nullptr);
        EXPECT_EQ(lock.volumeControlId, c.volumeId);
        EXPECT_EQ(lock.muteControlId, c.muteId);
        // Has to come before the next case resets the record, which would lose the only copy of
        // the open handle kept there.
        CloseDeviceMixer(lock);
    }
}

TEST_F(DeviceMixer, ASecondOpeningKeepsTheEarlierIdWhenItsLookupFails) {
    DeviceLock& lock = DeviceLockTable[0];
    ASSERT_EQ(OpenDeviceMixer(0, lock), 0u);
    CloseDeviceMixer(lock);
    EXPECT_EQ(lock.mixer, nullptr);

    // The new IDs show which lookup took effect: mute goes from 9 to 22, while the failed volume
    // lookup leaves 7, neither cleared to 0 nor replaced by 21.
    SimSetControlIds(0, 21, 22);
    SimSetFault(0, SIM_FAULT_VOLUME_LOOKUP, 1025);
    unsigned long long before = SimLogEnd();
    CapturedOutput output;
    EXPECT_EQ(OpenDeviceMixer(0, lock), 0u);
    EXPECT_EQ(output.Text(), "Error #1025 getting Desk Microphone volume control!\r\n");
    ASSERT_NE(lock.mixer, nullptr);
    std::vector<SimEvent> events = SimEventsSince(before);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events[0].call, SIM_CALL_OPEN);
    EXPECT_EQ(events[0].handle, HandleValue(lock.mixer)); // the new handle is the one kept
    EXPECT_EQ(lock.volumeControlId, VOLUME_ID);
    EXPECT_EQ(lock.muteControlId, 22u);
}

TEST_F(DeviceMixer, CloseHandsTheHandleBackAndForgetsIt) {
    DeviceLock& lock = DeviceLockTable[1];
    ASSERT_EQ(OpenDeviceMixer(1, lock), 0u);
    // Has to be read before the close, which sets lock.mixer to null.
    DWORD handle = HandleValue(lock.mixer);
    unsigned long long before = SimLogEnd();
    CloseDeviceMixer(lock);
    EXPECT_EQ(lock.mixer, nullptr);
    std::vector<SimEvent> events = SimEventsSince(before);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].call, SIM_CALL_CLOSE);
    EXPECT_EQ(events[0].handle, handle);
    SimDeviceInfo info;
    // The device's own count of open handles confirms the close independently of the log.
    ASSERT_EQ(SimGetDevice(1, &info), 0);
    EXPECT_EQ(info.openHandles, 0);
}

TEST_F(DeviceMixer, ReadsAndWritesOneValueThroughTheOpenHandle) {
    DeviceLock& lock = DeviceLockTable[0];
    ASSERT_EQ(OpenDeviceMixer(0, lock), 0u);
    SimSetVolume(0, 45943);
    SimSetMute(0, 1);
    CapturedOutput output;
    // Marked after the two values are set directly on the device, so that only the four calls
    // through the lock are counted.
    unsigned long long before = SimLogEnd();

    EXPECT_EQ(GetControlValue(lock, VOLUME_ID), 45943u);
    EXPECT_EQ(GetControlValue(lock, MUTE_ID), 1u);
    SetControlValue(lock, VOLUME_ID, 32816);
    // -1 is passed unchanged: all 32 bits set, which mutes like 1 does.
    SetControlValue(lock, MUTE_ID, static_cast<DWORD>(-1));

    EXPECT_EQ(SimGetVolume(0), 32816u);
    EXPECT_EQ(SimGetMute(0), 0xFFFFFFFFu);
    EXPECT_EQ(output.Text(), "");
    struct Expected {
        int call;
        DWORD control, value;
    };
    const Expected expected[] = {
        {SIM_CALL_GET_CONTROL_DETAILS, VOLUME_ID, 45943},
        {SIM_CALL_GET_CONTROL_DETAILS, MUTE_ID, 1},
        {SIM_CALL_SET_CONTROL_DETAILS, VOLUME_ID, 32816},
        {SIM_CALL_SET_CONTROL_DETAILS, MUTE_ID, 0xFFFFFFFF},
    };
    std::vector<SimEvent> events = SimEventsSince(before);
    // Four events for four calls: a read or a write is a single mixer call, with no lookup before
    // it and no read-back after it.
    ASSERT_EQ(events.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(events[i].call, expected[i].call);
        EXPECT_EQ(events[i].handle, HandleValue(lock.mixer));
        EXPECT_EQ(events[i].control, expected[i].control);
        EXPECT_EQ(events[i].value, expected[i].value);
        EXPECT_EQ(events[i].result, 0u);
    }
}

TEST_F(DeviceMixer, AFailedReadGivesZeroAndAFailedWriteChangesNothing) {
    DeviceLock& lock = DeviceLockTable[3];
    ASSERT_EQ(OpenDeviceMixer(3, lock), 0u);
    SimSetVolume(3, 45943);
    // The two codes differ, 11 for the read and 1 for the write, so the output shows that each
    // call reports its own failure.
    SimSetFault(3, SIM_FAULT_READ, MMSYSERR_INVALPARAM);
    SimSetFault(3, SIM_FAULT_WRITE, MMSYSERR_ERROR);
    CapturedOutput output;

    // A failed read looks the same as a control that is really 0. A caller that must tell them
    // apart needs the result of ReadControlValue.
    EXPECT_EQ(GetControlValue(lock, VOLUME_ID), 0u);
    SetControlValue(lock, VOLUME_ID, 1312);

    EXPECT_EQ(output.Text(), "Error #11 getting line info for Webcam Mic\r\n"
                             "Error #1 setting line info for Webcam Mic\r\n");
    // Asked of the simulation directly, since reads through the mixer still fail here.
    EXPECT_EQ(SimGetVolume(3), 45943u);
}

// A device that keeps failing (unplugged, its mixer still open) fails on
// every poll pass: each read and each write reports the first failure of a
// run only, and again after a success or with another code.
TEST_F(DeviceMixer, ACallThatKeepsFailingTheSameWayIsReportedOncePerRun) {
    DeviceLock& lock = DeviceLockTable[3];
    ASSERT_EQ(OpenDeviceMixer(3, lock), 0u);
    // As numbers: 11, 11, 11, 0, 11, 12, 12, 11. A line is due at steps 1, 5, 6 and 8: the first
    // failure, the one after the success at step 4, and the two changes of code.
    const MMRESULT codes[] = {MMSYSERR_INVALPARAM, MMSYSERR_INVALPARAM, MMSYSERR_INVALPARAM,
                              MMSYSERR_NOERROR,    MMSYSERR_INVALPARAM, MMSYSERR_HANDLEBUSY,
                              MMSYSERR_HANDLEBUSY, MMSYSERR_INVALPARAM};
    CapturedOutput output;
    for (MMRESULT code : codes) {
        SimSetFault(3, SIM_FAULT_READ, code);
        SimSetFault(3, SIM_FAULT_WRITE, code);
        GetControlValue(lock, MUTE_ID);
        SetControlValue(lock, MUTE_ID, 1);
        // The other control's calls are the same calls of the same lock.
        GetControlValue(lock, VOLUME_ID);
    }
    // Four pairs of lines. Reads and writes keep separate runs: with a shared one, the write would
    // be silent after a read that failed with the same code.
    EXPECT_EQ(output.Text(), "Error #11 getting line info for Webcam Mic\r\n"
                             "Error #11 setting line info for Webcam Mic\r\n"
                             "Error #11 getting line info for Webcam Mic\r\n"
                             "Error #11 setting line info for Webcam Mic\r\n"
                             "Error #12 getting line info for Webcam Mic\r\n"
                             "Error #12 setting line info for Webcam Mic\r\n"
                             "Error #11 getting line info for Webcam Mic\r\n"
                             "Error #11 setting line info for Webcam Mic\r\n");

    // Opened again, the same failure is reported again.
    CloseDeviceMixer(lock);
    // The read fault is still 11, the code reported last, so a further read through the old handle
    // would have written nothing.
    ASSERT_EQ(OpenDeviceMixer(3, lock), 0u);
    CapturedOutput again;
    GetControlValue(lock, MUTE_ID);
    EXPECT_EQ(again.Text(), "Error #11 getting line info for Webcam Mic\r\n");
}

// A null handle would name mixer device 0, another device than the lock's:
// a lock whose mixer is not open touches no mixer and writes no line.
TEST_F(DeviceMixer, ALockWithoutAnOpenMixerMakesNoMixerCall) {
    SimSetFault(2, SIM_FAULT_OPEN, MMSYSERR_BADDEVICEID);
    DeviceLock& lock = DeviceLockTable[2];
    OpenDeviceMixer(2, lock);
    // Device 0 is the one a null handle would reach, so it gets a known level that must still be
    // there at the end.
    SimSetVolume(0, 1000);
    unsigned long long before = SimLogEnd();
    // Starts after the failed open, whose own line is therefore not in this text.
    CapturedOutput output;

    EXPECT_EQ(GetControlValue(lock, lock.volumeControlId), 0u);
    SetControlValue(lock, lock.volumeControlId, 45943);
    CloseDeviceMixer(lock);

    EXPECT_EQ(lock.mixer, nullptr);
    EXPECT_EQ(output.Text(), "");
    EXPECT_TRUE(SimEventsSince(before).empty());
    EXPECT_EQ(SimGetVolume(0), 1000u);
}

// A call tells its caller whether its device has gone, on every call of a run
// (the diagnostic line is written once): the caller's look may come later.
TEST_F(DeviceMixer, ACallSaysWhetherItsDeviceHasGone) {
    DeviceLock& lock = DeviceLockTable[1];
    ASSERT_EQ(OpenDeviceMixer(1, lock), 0u);
    // The codes 6, 2 and 5 say that the device has gone, while 11 and 1 are failures of a device
    // that is still there. The repeated NODRIVER row checks that the result is given again even
    // though its line is not.
    const struct {
        MMRESULT fault;
        ControlCall expected;
    } cases[] = {
        {MMSYSERR_NOERROR, CALL_DONE},
        {MMSYSERR_INVALPARAM, CALL_FAILED},
        {MMSYSERR_ERROR, CALL_FAILED},
        {MMSYSERR_NODRIVER, CALL_DEVICE_GONE},
        {MMSYSERR_NODRIVER, CALL_DEVICE_GONE},
        {MMSYSERR_BADDEVICEID, CALL_DEVICE_GONE},
        {MMSYSERR_INVALHANDLE, CALL_DEVICE_GONE},
    };
    CapturedOutput output;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        SimSetFault(1, SIM_FAULT_READ, c.fault);
        SimSetFault(1, SIM_FAULT_WRITE, c.fault);
        // Starts at a value other than 0, so that a 0 after a failed read must have been stored by
        // ReadControlValue.
        DWORD value = 7;
        EXPECT_EQ(ReadControlValue(lock, MUTE_ID, &value), c.expected);
        EXPECT_EQ(SetControlValue(lock, MUTE_ID, 1), c.expected);
        if (c.expected != CALL_DONE) {
            EXPECT_EQ(value, 0u);
        }
    }
    // A line at each new code, none for the second NODRIVER in a row.
    EXPECT_EQ(output.Text(), "Error #11 getting line info for Headset Mic\r\n"
                             "Error #11 setting line info for Headset Mic\r\n"
                             "Error #1 getting line info for Headset Mic\r\n"
                             "Error #1 setting line info for Headset Mic\r\n"
                             "Error #6 getting line info for Headset Mic\r\n"
                             "Error #6 setting line info for Headset Mic\r\n"
                             "Error #2 getting line info for Headset Mic\r\n"
                             "Error #2 setting line info for Headset Mic\r\n"
                             "Error #5 getting line info for Headset Mic\r\n"
                             "Error #5 setting line info for Headset Mic\r\n");

    // Really unplugged: the open handle is dead.
    SimSetFault(1, SIM_FAULT_READ, MMSYSERR_NOERROR);
    SimSetFault(1, SIM_FAULT_WRITE, MMSYSERR_NOERROR);
    // Both faults are cleared by now, so the failure that follows comes from the removed device
    // itself and not from an injected code.
    ASSERT_EQ(SimRemoveDevice(1), 0);
    DWORD value = 0;
    EXPECT_EQ(ReadControlValue(lock, MUTE_ID, &value), CALL_DEVICE_GONE);
    // With no open mixer there was no call: nothing has gone.
    CloseDeviceMixer(lock);
    EXPECT_EQ(ReadControlValue(lock, MUTE_ID, &value), CALL_FAILED);
    EXPECT_EQ(SetControlValue(lock, MUTE_ID, 1), CALL_FAILED);
}
