// Reads, writes and opens that start to fail while locks are active: the
// program runs on, writes one diagnostic line per failed call (per run of
// failures for reads and writes that keep failing), and a lock without an
// open mixer makes no mixer call at all.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "core/device_lock.h"
#include "tests/support/running_kestrune.h"
#include "ui/controls.h"

namespace {

const int RESTORE_TIMEOUT_MS = 3000;
// Loop passes that a fault lasts: each pass makes one call of the kind.
const int FAULT_PASSES = 30;

const MMRESULT OPEN_FAULT_AT_START = MMSYSERR_BADDEVICEID;
const MMRESULT READ_FAULT = MMSYSERR_INVALPARAM;
const MMRESULT WRITE_FAULT = MMSYSERR_INVALHANDLE;
const MMRESULT OPEN_FAULT_LATER = MMSYSERR_ALLOCATED;

const LockSettings LOCKS[] = {
    {"Desk Microphone", true, 60, true, true},
    {"Headset Mic", true, 40, true, false},
    {"Broken Mic", true, 50, true, true},
};
const int DESK = 0, HEADSET = 1, BROKEN = 2;
const int LOCK_COUNT = sizeof LOCKS / sizeof LOCKS[0];

bool IsFailureLine(const std::string& line) {
    return line.rfind("Error #", 0) == 0 || line.rfind("Failed to open mixer", 0) == 0;
}

class DeviceFaults : public ::testing::Test {
  protected:
    void SetUp() override {
        SimReset();
        for (const LockSettings& lock : LOCKS)
            SimAddDevice(lock.deviceName.c_str());
        SimSetFault(BROKEN, SIM_FAULT_OPEN, OPEN_FAULT_AT_START);
        // Only what this run logs; the numbering goes on across resets.
        sequence_ = SimLogEnd();
        ASSERT_TRUE(
            WriteFileBytes(install_.File("config.ini"),
                           ConfigText(std::vector<LockSettings>(LOCKS, LOCKS + LOCK_COUNT))));
    }

    // Collects the log as the run goes, so that the ring never overwrites
    // what has not been read.
    void Collect() {
        bool lost = false;
        for (const SimEvent& event : ReadSimLog(&sequence_, &lost))
            if (event.processId == kestrune_.Id())
                events_.push_back(event);
        ASSERT_FALSE(lost) << "the event log overflowed; read it more often";
    }

    // Lets the program run on until it has made `count` more calls of the
    // kind that failed (or, with failed false, that succeeded).
    bool WaitForCalls(int call, bool failed, int count) {
        size_t from = events_.size();
        return WaitUntil(
            [&] {
                Collect();
                int seen = 0;
                for (size_t i = from; i < events_.size(); ++i)
                    seen += events_[i].call == call &&
                            (events_[i].result != MMSYSERR_NOERROR) == failed;
                return seen >= count;
            },
            RESTORE_TIMEOUT_MS);
    }

    InstallDir install_;
    KestruneProcess kestrune_;
    unsigned long long sequence_ = 0;
    std::vector<SimEvent> events_;
};

} // namespace

TEST_F(DeviceFaults, OneLinePerFailedCallAndNoCallsWithoutAnOpenMixer) {
    HWND window = StartAndAnswerBoxes(kestrune_, install_.Path(), 0, LOCK_COUNT);
    ASSERT_NE(window, nullptr);
    OutsideProgram other(SIM_LINE_ID);
    const DWORD deskLevel = static_cast<DWORD>(PercentToLevel(LOCKS[DESK].volume));
    const DWORD headsetLevel = static_cast<DWORD>(PercentToLevel(LOCKS[HEADSET].volume));
    ASSERT_TRUE(WaitUntil([&] { return SimGetVolume(DESK) == deskLevel; }, RESTORE_TIMEOUT_MS));
    ASSERT_TRUE(WaitUntil([&] { return SimGetMute(DESK) != 0; }, RESTORE_TIMEOUT_MS));
    Collect();

    // Reads of a muted-locked device fail: each failed read reads as "not
    // muted", so the held state is written on every pass, and the program
    // goes on.
    SimSetFault(DESK, SIM_FAULT_READ, READ_FAULT);
    EXPECT_TRUE(WaitForCalls(SIM_CALL_GET_CONTROL_DETAILS, true, FAULT_PASSES));
    SimSetFault(DESK, SIM_FAULT_READ, 0);
    Collect();
    ASSERT_EQ(other.SetVolume(DESK, 1000), MMSYSERR_NOERROR);
    EXPECT_TRUE(WaitUntil([&] { return SimGetVolume(DESK) == deskLevel; }, RESTORE_TIMEOUT_MS))
        << "the volume lock stopped working after failed reads";
    EXPECT_NE(SimGetMute(DESK), 0u);
    Collect();

    // Writes fail: a volume restore fails once and is not retried; the mute
    // poll tries again on every pass and succeeds once writes work again.
    // Writes fail for every program, so the device is changed directly and
    // the notification is posted as the mixer would post it.
    HMIXER mixers[SIM_MAX_DEVICES];
    KestruneMixers(kestrune_.Id(), mixers);
    ASSERT_NE(mixers[HEADSET], nullptr);
    SimDeviceInfo headset = {};
    SimGetDevice(HEADSET, &headset);
    SimSetFault(HEADSET, SIM_FAULT_WRITE, WRITE_FAULT);
    SimSetVolume(HEADSET, 60000);
    PostMessageA(window, MM_MIXM_CONTROL_CHANGE, reinterpret_cast<WPARAM>(mixers[HEADSET]),
                 static_cast<LPARAM>(headset.volumeId));
    SimSetMute(HEADSET, 1);
    EXPECT_TRUE(WaitForCalls(SIM_CALL_SET_CONTROL_DETAILS, true, FAULT_PASSES));
    SimSetFault(HEADSET, SIM_FAULT_WRITE, 0);
    EXPECT_TRUE(WaitUntil([&] { return SimGetMute(HEADSET) == 0; }, RESTORE_TIMEOUT_MS))
        << "the mute poll gave up after failed writes";
    EXPECT_EQ(SimGetVolume(HEADSET), 60000u) << "a failed volume restore was retried";
    ASSERT_EQ(other.SetVolume(HEADSET, 50000), MMSYSERR_NOERROR);
    EXPECT_TRUE(
        WaitUntil([&] { return SimGetVolume(HEADSET) == headsetLevel; }, RESTORE_TIMEOUT_MS))
        << "the volume lock stopped working after failed writes";
    Collect();

    // The headset's lock is closed and added again while opens fail: from
    // then on it has no mixer and makes no call.
    HWND tabs = FindControl(window, IDC_TABS, nullptr);
    std::vector<LPARAM> devices;
    ASSERT_TRUE(ReadTabDevices(kestrune_.Id(), window, &devices));
    int headsetTab = -1;
    for (size_t i = 0; i < devices.size(); ++i)
        if (devices[i] == HEADSET)
            headsetTab = static_cast<int>(i);
    ASSERT_GE(headsetTab, 0);
    DWORD_PTR answer = 0;
    ASSERT_TRUE(
        SendMessageTimeoutA(tabs, TCM_SETCURSEL, headsetTab, 0, SMTO_ABORTIFHUNG, 5000, &answer));
    SimSetFault(HEADSET, SIM_FAULT_OPEN, OPEN_FAULT_LATER);
    ASSERT_TRUE(
        SendMessageTimeoutA(window, WM_COMMAND, MAKEWPARAM(IDC_CLOSETAB, BN_CLICKED),
                            reinterpret_cast<LPARAM>(FindControl(window, IDC_CLOSETAB, nullptr)),
                            SMTO_ABORTIFHUNG, 5000, &answer));
    PostMessageA(window, WM_ADDLOCK, 0, HEADSET);
    EXPECT_TRUE(WaitUntil(
        [&] {
            return kestrune_.Output().find("Failed to open mixer for  1: 0x4") != std::string::npos;
        },
        RESTORE_TIMEOUT_MS));
    Collect();
    unsigned long long reopened = SimLogEnd();
    ASSERT_EQ(other.SetVolume(HEADSET, 10000), MMSYSERR_NOERROR);
    ASSERT_EQ(other.SetVolume(DESK, 10000), MMSYSERR_NOERROR);
    EXPECT_TRUE(WaitUntil([&] { return SimGetVolume(DESK) == deskLevel; }, RESTORE_TIMEOUT_MS))
        << "the other locks stopped working";
    // Passes go by: each reads the held mute switches.
    EXPECT_TRUE(WaitForCalls(SIM_CALL_GET_CONTROL_DETAILS, false, FAULT_PASSES));
    EXPECT_EQ(SimGetVolume(HEADSET), 10000u) << "a lock without a mixer changed its device";
    Collect();

    DWORD status = 99;
    ASSERT_TRUE(kestrune_.CloseAndWait(window, &status));
    EXPECT_EQ(status, 0u);
    Collect();

    // Each fault put in gives one line, however often its calls failed: the
    // broken device's open at the start (and its retries), the desk's
    // reads, the headset's writes, and the headset's open when its lock was
    // made again (and its retries).
    int failedReads = 0, failedWrites = 0;
    for (const SimEvent& event : events_) {
        failedReads += event.call == SIM_CALL_GET_CONTROL_DETAILS && event.result;
        failedWrites += event.call == SIM_CALL_SET_CONTROL_DETAILS && event.result;
    }
    std::vector<std::string> written;
    for (const std::string& line : OutputLines(kestrune_.Output()))
        if (IsFailureLine(line))
            written.push_back(line);
    EXPECT_GE(failedReads, FAULT_PASSES);
    EXPECT_GE(failedWrites, FAULT_PASSES);
    EXPECT_EQ(written, (std::vector<std::string>{
                           "Failed to open mixer for  2: 0x2",
                           "Error #11 getting line info for Desk Microphone",
                           "Error #5 setting line info for Headset Mic",
                           "Failed to open mixer for  1: 0x4",
                       }));
    printf("%d failed reads, %d failed writes, %zu failure lines\n", failedReads, failedWrites,
           written.size());

    // After the opens, no call goes to a lock without an open mixer: none for
    // the broken device, none for the headset after its failed reopen, and
    // none on a null handle (which would reach mixer device 0).
    bool opened = false;
    for (const SimEvent& event : events_) {
        if (event.call == SIM_CALL_OPEN) {
            opened = true;
            continue;
        }
        // The device listing, at start-up or at a look, names devices by
        // number, and ties the open handles to them.
        if (!opened || event.call == SIM_CALL_GET_NUM_DEVS ||
            event.call == SIM_CALL_GET_LINE_INFO || event.call == SIM_CALL_GET_ID)
            continue;
        SCOPED_TRACE(std::string(SimCallName(event.call)) + " #" + std::to_string(event.sequence));
        EXPECT_NE(event.handle, 0u) << "a call on a null handle";
        EXPECT_NE(event.device, BROKEN) << "a call for the device whose mixer never opened";
        if (event.sequence >= reopened) {
            EXPECT_NE(event.device, HEADSET) << "a call for the lock whose reopen failed";
        }
    }
}

// A headset unplugged without the system's notice: every call on its dead
// handle fails, on every poll pass, until the failures' hint makes the
// program look at the devices and close it. Its log gets one line for the
// failing reads and one for the failing writes, not one per pass.
TEST_F(DeviceFaults, UnpluggedDeviceIsReportedOncePerFailureRun) {
    HWND window = StartAndAnswerBoxes(kestrune_, install_.Path(), 0, LOCK_COUNT);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return SimGetMute(DESK) != 0; }, RESTORE_TIMEOUT_MS));
    Collect();
    // The desk microphone is held muted; the handles on the devices after it
    // follow them down an index.
    ASSERT_EQ(SimRemoveDevice(DESK), 0);
    ASSERT_TRUE(WaitUntil(
        [&] {
            return kestrune_.Output().find("Device disconnected: Desk Microphone\r\n") !=
                   std::string::npos;
        },
        RESTORE_TIMEOUT_MS));
    EXPECT_TRUE(LoopPassesGoneBy(window));
    Collect();

    int failedReads = 0, failedWrites = 0, failedAfterClose = 0;
    bool closed = false;
    for (const SimEvent& event : events_) {
        bool failed = event.result != MMSYSERR_NOERROR;
        failedReads += event.call == SIM_CALL_GET_CONTROL_DETAILS && failed;
        failedWrites += event.call == SIM_CALL_SET_CONTROL_DETAILS && failed;
        // The broken device's open is retried at every look: not a call on
        // the dead handle.
        failedAfterClose += closed && failed && event.call != SIM_CALL_OPEN;
        // Its handle's device is gone: the close names none.
        closed = closed || (event.call == SIM_CALL_CLOSE && event.device < 0);
    }
    // Each failed read reads as "not muted", so the held state is written
    // on every pass too, until the look.
    EXPECT_GT(failedReads, 1);
    EXPECT_GT(failedWrites, 1);
    EXPECT_TRUE(closed) << "the dead handle was not closed";
    EXPECT_EQ(failedAfterClose, 0);
    std::vector<std::string> written;
    for (const std::string& line : OutputLines(kestrune_.Output()))
        if (IsFailureLine(line))
            written.push_back(line);
    const std::string code = std::to_string(MMSYSERR_NODRIVER);
    EXPECT_EQ(written, (std::vector<std::string>{
                           "Failed to open mixer for  2: 0x2",
                           "Error #" + code + " getting line info for Desk Microphone",
                           "Error #" + code + " setting line info for Desk Microphone",
                       }));

    DWORD status = 99;
    ASSERT_TRUE(kestrune_.CloseAndWait(window, &status));
    EXPECT_EQ(status, 0u);
}

// A lock whose mixer never opened holds a null handle, like every device
// without a lock: a notification with a null handle belongs to none of them.
TEST_F(DeviceFaults, NotificationWithANullHandleMatchesNoLock) {
    HWND window = StartAndAnswerBoxes(kestrune_, install_.Path(), 0, LOCK_COUNT);
    ASSERT_NE(window, nullptr);
    // The notifications of the start's own writes first, so that the line
    // of this one is the last.
    ASSERT_TRUE(LoopPassesGoneBy(window));
    // The broken device's IDs stayed 0: control 0 would be its volume.
    DWORD_PTR answer = 1;
    ASSERT_TRUE(
        SendMessageTimeoutA(window, MM_MIXM_CONTROL_CHANGE, 0, 0, SMTO_ABORTIFHUNG, 5000, &answer));
    EXPECT_EQ(answer, 0u);
    ASSERT_TRUE(WaitUntil(
        [&] { return kestrune_.Output().find("Line state changed:  0") != std::string::npos; },
        RESTORE_TIMEOUT_MS));
    DWORD status = 99;
    ASSERT_TRUE(kestrune_.CloseAndWait(window, &status));
    EXPECT_EQ(status, 0u);
    std::vector<std::string> lines = OutputLines(kestrune_.Output());
    EXPECT_EQ(lines.back(), "Line state changed:  0") << kestrune_.Output();
}
