// The capture devices: the list made at the start, and the look at the
// device set that follows the system's notice of devices that come and go
// while the program runs, against the simulated mixer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/device_lock.h"
#include "core/process_handles.h"
#include "mixer/capture_devices.h"
#include "mixer/device_mixer.h"
#include "mixer/lock_enforcement.h"
#include "sim/sim_mixer.h"
#include "tests/support/captured_output.h"
#include "tests/support/message_boxes.h"
#include "tests/support/sim_devices.h"
#include "tests/support/sim_log.h"

class CaptureDevices : public ::testing::Test {
  protected:
    void SetUp() override { SimReset(); }
};

TEST_F(CaptureDevices, NoDeviceWarnsOnceAndListsNothing) {
    CapturedOutput output;
    std::vector<SeenBox> boxes;
    {
        MessageBoxCloser closer;
        EnumerateCaptureDevices();
        boxes = closer.Boxes();
    }
    EXPECT_EQ(output.Text(), "Enumerating input devices...\r\n");
    EXPECT_EQ(deviceCount, 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Kestrune");
    EXPECT_EQ(boxes[0].text, "Warning!\r\nNo wave input devices found!");
}

TEST_F(CaptureDevices, ListsDevicesInIndexOrder) {
    SimAddDevice("Microphone");
    SimAddDevice("USB Headset & Mic");
    SimAddDevice("Line In");
    CapturedOutput output;
    MessageBoxCloser closer;
    EnumerateCaptureDevices();

    EXPECT_EQ(output.Text(), "Enumerating input devices...\r\n"
                             " 0) Microphone\r\n"
                             " 1) USB Headset & Mic\r\n"
                             " 2) Line In\r\n");
    ASSERT_EQ(deviceCount, 3);
    EXPECT_STREQ(DeviceLockTable[0].deviceName, "Microphone");
    EXPECT_STREQ(DeviceLockTable[1].deviceName, "USB Headset & Mic");
    EXPECT_STREQ(DeviceLockTable[2].deviceName, "Line In");
    EXPECT_EQ(DeviceLockTable[2].flags, 0u);
    EXPECT_TRUE(closer.Boxes().empty());
}

TEST_F(CaptureDevices, FailedLineQueryKeepsTheLastNameFound) {
    SimAddDevice("Microphone");
    SimAddDevice("Webcam Mic");
    SimAddDevice("Broken");
    SimAddDevice("Line In");
    SimSetFault(2, SIM_FAULT_LINE, MIXERR_INVALLINE);
    CapturedOutput output;
    EnumerateCaptureDevices();

    EXPECT_EQ(output.Text(), "Enumerating input devices...\r\n"
                             " 0) Microphone\r\n"
                             " 1) Webcam Mic\r\n"
                             "Failed to get line info for device  2: 0x400\r\n"
                             " 2) Webcam Mic\r\n"
                             " 3) Line In\r\n");
    ASSERT_EQ(deviceCount, 4);
    EXPECT_STREQ(DeviceLockTable[2].deviceName, "Webcam Mic");
}

TEST_F(CaptureDevices, FirstQueryFailingGivesAnEmptyName) {
    SimAddDevice("Microphone");
    SimSetFault(0, SIM_FAULT_LINE, MMSYSERR_INVALPARAM);
    CapturedOutput output;
    EnumerateCaptureDevices();

    EXPECT_EQ(output.Text(), "Enumerating input devices...\r\n"
                             "Failed to get line info for device  0: 0xB\r\n"
                             " 0) \r\n");
    EXPECT_STREQ(DeviceLockTable[0].deviceName, "");
}

TEST_F(CaptureDevices, ThirtyOneCharacterNameFillsTheEntry) {
    const std::string name = "A 31 character microphone name.";
    ASSERT_EQ(name.size(), 31u);
    SimAddDevice(name.c_str());
    CapturedOutput output;
    EnumerateCaptureDevices();

    EXPECT_EQ(output.Text(), "Enumerating input devices...\r\n 0) " + name + "\r\n");
    EXPECT_EQ(std::string(DeviceLockTable[0].deviceName), name);
}

// A device that comes back listed, its name answering, but whose open
// fails: a driver still starting, or one that answers "no driver", "bad
// device id" or "invalid handle" for a while. Whatever the code, it is
// connected and its lock not held, and every look tries the open again until
// it works; the run of failures is told once.
TEST_F(CaptureDevices, AListedDeviceWhoseOpenFailsIsTriedAgainWhateverTheCode) {
    const MMRESULT codes[] = {MMSYSERR_NOTENABLED, MMSYSERR_NODRIVER, MMSYSERR_BADDEVICEID,
                              MMSYSERR_INVALHANDLE};
    for (MMRESULT code : codes) {
        SCOPED_TRACE(code);
        SimReset();
        SimAddDevice("Desk Microphone");
        SimAddDevice("USB Headset Mic");
        {
            CapturedOutput quiet;
            ASSERT_TRUE(EnumerateCaptureDevices());
        }
        // The notification target: a window of this thread.
        mainWindow = CreateWindowExA(0, "Static", "", 0, 0, 0, 10, 10, nullptr, nullptr,
                                     GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(mainWindow, nullptr);
        DeviceLock& headset = DeviceLockTable[1];
        headset.flags = LOCK_VOLUME;
        headset.lockedVolume = PercentToLevel(70);
        ActivateLock(1);
        ASSERT_TRUE(HasOpenMixer(headset));
        ASSERT_EQ(SimRemoveDevice(1), 0);
        {
            CapturedOutput quiet;
            RescanCaptureDevices();
        }
        ASSERT_FALSE(IsConnected(headset));

        int back = SimAddDevice("USB Headset Mic");
        SimSetFault(back, SIM_FAULT_OPEN, code);
        CapturedOutput output;
        for (int look = 0; look < 3; ++look) {
            RescanCaptureDevices();
            EXPECT_TRUE(IsConnected(headset)) << "look " << look << ": the device is listed";
            EXPECT_FALSE(HasOpenMixer(headset));
        }
        SimSetFault(back, SIM_FAULT_OPEN, 0);
        EXPECT_EQ(RescanCaptureDevices(), DEVICES_CHANGED);
        EXPECT_TRUE(HasOpenMixer(headset));
        EXPECT_EQ(SimGetVolume(back), static_cast<DWORD>(PercentToLevel(70)));
        EXPECT_EQ(OpenHandles(back), 1);
        char failed[64];
        wsprintfA(failed, "Failed to open mixer for  1: 0x%X\r\n", code);
        EXPECT_EQ(output.Text(), std::string("Device connected: USB Headset Mic\r\n") + failed);
        DestroyWindow(mainWindow);
        mainWindow = nullptr;
    }
}

namespace {

const int DESK = 0, HEADSET = 1, LINE_IN = 2;
const int HELD_PERCENT = 70;

class DeviceChanges : public ::testing::Test {
  protected:
    void SetUp() override {
        SimReset();
        for (const char* name : {"Desk Microphone", "USB Headset Mic", "Line In"})
            SimAddDevice(name);
        {
            CapturedOutput quiet;
            ASSERT_TRUE(EnumerateCaptureDevices());
        }
        // The notification target: a window of this thread.
        mainWindow = CreateWindowExA(0, "Static", "", 0, 0, 0, 10, 10, nullptr, nullptr,
                                     GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(mainWindow, nullptr);
    }
    void TearDown() override {
        DestroyWindow(mainWindow);
        mainWindow = nullptr;
    }

    // A lock holding both settings, as the page or the file leaves it.
    static void Lock(int record, int percent, LONG mute) {
        DeviceLock& lock = DeviceLockTable[record];
        lock.flags = LOCK_VOLUME | LOCK_MUTE;
        lock.lockedVolume = PercentToLevel(percent);
        lock.lockedMute = mute;
        ActivateLock(record);
    }
};

} // namespace

// The user unplugs the headset, and later plugs it in again after another
// program (or the system) has reset its level: held again at once.
TEST_F(DeviceChanges, DepartureClosesTheMixerAndArrivalHoldsAtOnce) {
    Lock(HEADSET, HELD_PERCENT, LOCKED_MUTED);
    ASSERT_EQ(OpenHandles(HEADSET), 1);
    CapturedOutput output;

    ASSERT_EQ(SimRemoveDevice(HEADSET), 0);
    EXPECT_EQ(RescanCaptureDevices(), DEVICES_CHANGED);
    const DeviceLock& headset = DeviceLockTable[HEADSET];
    EXPECT_FALSE(IsConnected(headset));
    EXPECT_EQ(headset.mixer, nullptr);
    EXPECT_EQ(headset.flags, LOCK_VOLUME | LOCK_MUTE | LOCK_ACTIVE);
    EXPECT_EQ(DeviceLockTable[LINE_IN].waveInId, 1) << "ids are positions";
    EXPECT_EQ(SimOrphanHandles(), 0) << "the handle on the device that went is still open";
    EXPECT_EQ(output.Text(), "Device disconnected: USB Headset Mic\r\n");

    // Nothing changed since: nothing to do, and nothing is said.
    EXPECT_EQ(RescanCaptureDevices(), DEVICES_UNCHANGED);

    int back = SimAddDevice("USB Headset Mic");
    SimSetVolume(back, 65535);
    SimSetMute(back, 0);
    unsigned long long before = SimLogEnd();
    EXPECT_EQ(RescanCaptureDevices(), DEVICES_CHANGED);
    EXPECT_EQ(headset.waveInId, back);
    EXPECT_NE(headset.mixer, nullptr);
    EXPECT_EQ(SimGetVolume(back), static_cast<DWORD>(PercentToLevel(HELD_PERCENT)));
    EXPECT_NE(SimGetMute(back), 0u);
    EXPECT_EQ(OpenHandles(back), 1);
    for (const SimEvent& event : SimWritesSince(before))
        EXPECT_EQ(event.device, back) << "a write to another device";
    EXPECT_EQ(output.Text(), "Device disconnected: USB Headset Mic\r\n"
                             "Device connected: USB Headset Mic\r\n");
}

// A device listed before the locked ones goes and comes back in its place:
// the ids below it shift down and up, and the records follow their devices.
TEST_F(DeviceChanges, IdsShiftBothWaysAndEveryRecordFollowsItsDevice) {
    Lock(HEADSET, 40, 0);
    Lock(LINE_IN, 90, 0);
    CapturedOutput output;

    ASSERT_EQ(SimRemoveDevice(DESK), 0);
    EXPECT_EQ(RescanCaptureDevices(), DEVICES_CHANGED);
    EXPECT_EQ(DeviceLockTable[HEADSET].waveInId, 0);
    EXPECT_EQ(DeviceLockTable[LINE_IN].waveInId, 1);

    ASSERT_EQ(SimInsertDevice(0, "Desk Microphone"), 0);
    EXPECT_EQ(RescanCaptureDevices(), DEVICES_CHANGED);
    for (int record : {DESK, HEADSET, LINE_IN})
        EXPECT_EQ(DeviceLockTable[record].waveInId, record);
    EXPECT_EQ(deviceCount, 3) << "a device that came back has its record still";
    // The locks' handles followed their devices: one each, none on the desk.
    EXPECT_EQ(OpenHandles(DESK), 0);
    EXPECT_EQ(OpenHandles(HEADSET), 1);
    EXPECT_EQ(OpenHandles(LINE_IN), 1);
    EXPECT_EQ(output.Text(), "Device disconnected: Desk Microphone\r\n"
                             "Device connected: Desk Microphone\r\n");
}

// Unplugged and plugged in again between two looks: same name, same place,
// but its handle is dead. Any look finds that, whatever asked for it. A
// handle that merely fails (its device answers as there) is kept.
TEST_F(DeviceChanges, ADeadHandleIsOpenedAgainAndAFailingOneIsKept) {
    Lock(HEADSET, HELD_PERCENT, 0);
    Lock(LINE_IN, HELD_PERCENT, 0);
    HMIXER lineIn = DeviceLockTable[LINE_IN].mixer;
    SimSetFault(LINE_IN, SIM_FAULT_READ, MMSYSERR_NODRIVER);
    ASSERT_EQ(SimRemoveDevice(HEADSET), 0);
    ASSERT_EQ(SimInsertDevice(HEADSET, "USB Headset Mic"), HEADSET);
    SimSetVolume(HEADSET, 65535);
    CapturedOutput output;

    EXPECT_EQ(RescanCaptureDevices(), DEVICES_CHANGED);
    EXPECT_EQ(OpenHandles(HEADSET), 1);
    EXPECT_EQ(SimOrphanHandles(), 0);
    EXPECT_EQ(SimGetVolume(HEADSET), LevelOf(HELD_PERCENT));
    EXPECT_EQ(DeviceLockTable[LINE_IN].mixer, lineIn);
    EXPECT_EQ(output.Text(), "Device disconnected: USB Headset Mic\r\n"
                             "Device connected: USB Headset Mic\r\n");
    EXPECT_EQ(RescanCaptureDevices(), DEVICES_UNCHANGED);
}

// Two microphones of one model, each with its own lock. The first is
// unplugged and plugged in again at its old place: each lock keeps to its
// own device, with one handle each, instead of both holding the second.
TEST_F(DeviceChanges, IdenticalDevicesAreToldApartByTheirHandles) {
    SimReset();
    for (const char* name : {"Twin Mic", "Twin Mic", "Line In"})
        SimAddDevice(name);
    {
        CapturedOutput quiet;
        ASSERT_TRUE(EnumerateCaptureDevices());
    }
    const int FIRST = 0, SECOND = 1;
    Lock(FIRST, 70, 0);
    Lock(SECOND, 30, 0);
    CapturedOutput output;

    ASSERT_EQ(SimRemoveDevice(FIRST), 0);
    EXPECT_EQ(RescanCaptureDevices(), DEVICES_CHANGED);
    EXPECT_FALSE(IsConnected(DeviceLockTable[FIRST])) << "the lock of the one that went waits";
    EXPECT_EQ(DeviceLockTable[SECOND].waveInId, 0);
    EXPECT_EQ(OpenHandles(0), 1);
    EXPECT_EQ(SimOrphanHandles(), 0);

    unsigned long long replugged = SimLogEnd();
    ASSERT_EQ(SimInsertDeviceWithVolume(0, "Twin Mic", 65535), 0);
    EXPECT_EQ(RescanCaptureDevices(), DEVICES_CHANGED);
    EXPECT_EQ(DeviceLockTable[FIRST].waveInId, 0);
    EXPECT_EQ(DeviceLockTable[SECOND].waveInId, 1);
    EXPECT_EQ(OpenHandles(0), 1);
    EXPECT_EQ(OpenHandles(1), 1);
    EXPECT_EQ(SimGetVolume(0), LevelOf(70));
    EXPECT_EQ(SimGetVolume(1), LevelOf(30));
    EXPECT_EQ(DevicesOpenedOrWritten(replugged, GetCurrentProcessId()), std::vector<int>({0, 0, 0}))
        << "only the device that came back is opened and written";
    EXPECT_EQ(output.Text(), "Device disconnected: Twin Mic\r\n"
                             "Device connected: Twin Mic\r\n");
}

// A lock loaded as waiting whose device arrives before its tab is made: the
// look opens it, and making the tab keeps that one handle.
TEST_F(DeviceChanges, ALockOpenedByALookBeforeItsTabKeepsItsOneHandle) {
    ASSERT_EQ(SimRemoveDevice(HEADSET), 0);
    EXPECT_EQ(RescanCaptureDevices(), DEVICES_CHANGED);
    DeviceLockTable[HEADSET].flags = LOCK_VOLUME | LOCK_ACTIVE;
    DeviceLockTable[HEADSET].lockedVolume = PercentToLevel(HELD_PERCENT);
    int back = SimAddDevice("USB Headset Mic");
    EXPECT_EQ(RescanCaptureDevices(), DEVICES_CHANGED);
    ASSERT_EQ(OpenHandles(back), 1);
    ActivateLock(HEADSET);
    EXPECT_EQ(OpenHandles(back), 1);
    EXPECT_EQ(SimGetVolume(back), LevelOf(HELD_PERCENT));
}

// A device listed before the picked one arrives before the look: the id the
// record had names another device now. The lock opens nothing until the look
// gives it its device.
TEST_F(DeviceChanges, ALockWhoseIdNamesAnotherDeviceWaitsForTheLook) {
    ASSERT_EQ(SimInsertDevice(0, "Webcam Mic"), 0);
    DeviceLock& headset = DeviceLockTable[HEADSET];
    headset.flags = LOCK_VOLUME;
    headset.lockedVolume = PercentToLevel(HELD_PERCENT);
    unsigned long long picked = SimLogEnd();
    ActivateLock(HEADSET);
    EXPECT_TRUE(headset.flags & LOCK_ACTIVE);
    EXPECT_EQ(headset.mixer, nullptr);
    EXPECT_TRUE(DevicesOpenedOrWritten(picked, GetCurrentProcessId()).empty())
        << "another device was opened";

    CapturedOutput output;
    EXPECT_EQ(RescanCaptureDevices(), DEVICES_CHANGED);
    // The look added a record for the webcam: the table may have moved.
    EXPECT_EQ(DeviceLockTable[HEADSET].waveInId, 2);
    EXPECT_EQ(OpenHandles(2), 1);
    EXPECT_EQ(SimGetVolume(2), LevelOf(HELD_PERCENT));
    EXPECT_EQ(DevicesOpenedOrWritten(picked, GetCurrentProcessId()), std::vector<int>({2, 2}));
}

// An open that fails with a code other than "gone" (a driver still
// starting) leaves the lock connected but not held, and every later look
// tries it again; the run of failures is told once.
TEST_F(DeviceChanges, AFailedOpenIsTriedAgainAtEveryLook) {
    Lock(HEADSET, HELD_PERCENT, LOCKED_MUTED);
    ASSERT_EQ(SimRemoveDevice(HEADSET), 0);
    EXPECT_EQ(RescanCaptureDevices(), DEVICES_CHANGED);
    int back = SimAddDevice("USB Headset Mic");
    SimSetFault(back, SIM_FAULT_OPEN, MMSYSERR_NOTENABLED);
    CapturedOutput output;

    EXPECT_EQ(RescanCaptureDevices(), DEVICES_CHANGED);
    const DeviceLock& headset = DeviceLockTable[HEADSET];
    EXPECT_TRUE(IsConnected(headset));
    EXPECT_FALSE(HasOpenMixer(headset));
    EXPECT_EQ(RescanCaptureDevices(), DEVICES_UNCHANGED);
    EXPECT_FALSE(HasOpenMixer(headset));

    SimSetFault(back, SIM_FAULT_OPEN, 0);
    EXPECT_EQ(RescanCaptureDevices(), DEVICES_CHANGED) << "the page and the tab change";
    EXPECT_TRUE(HasOpenMixer(headset));
    EXPECT_EQ(SimGetVolume(back), LevelOf(HELD_PERCENT));
    EXPECT_NE(SimGetMute(back), 0u);
    EXPECT_EQ(OpenHandles(back), 1);
    EXPECT_EQ(output.Text(), "Device connected: USB Headset Mic\r\n"
                             "Failed to open mixer for  2: 0x3\r\n");
}

// A device whose name never answers gets no record and no lock, and does
// not keep the others from being taken over.
TEST_F(DeviceChanges, ADeviceThatNeverAnswersIsLeftOut) {
    Lock(HEADSET, HELD_PERCENT, 0);
    int broken = SimInsertDevice(0, "Broken Mic");
    SimSetFault(broken, SIM_FAULT_LINE, MMSYSERR_NODRIVER);
    ASSERT_EQ(SimRemoveDevice(HEADSET + 1), 0);
    CapturedOutput output;

    EXPECT_EQ(RescanCaptureDevices(), DEVICES_CHANGED);
    EXPECT_EQ(deviceCount, 3) << "a record for a device without a name";
    EXPECT_FALSE(IsConnected(DeviceLockTable[HEADSET]));
    EXPECT_EQ(DeviceLockTable[DESK].waveInId, 1);
    EXPECT_EQ(DeviceLockTable[LINE_IN].waveInId, 2);

    int back = SimInsertDeviceWithVolume(3, "USB Headset Mic", 65535);
    EXPECT_EQ(RescanCaptureDevices(), DEVICES_CHANGED);
    EXPECT_EQ(DeviceLockTable[HEADSET].waveInId, back);
    EXPECT_EQ(SimGetVolume(back), LevelOf(HELD_PERCENT));
    EXPECT_EQ(OpenHandles(broken), 0);
    EXPECT_EQ(output.Text(), "Device disconnected: USB Headset Mic\r\n"
                             "Device connected: USB Headset Mic\r\n");
}

// Waking from sleep: the drivers reset every level without a notice, and
// the handles may have died. The look reopens what died, and every lock
// writes its values again.
TEST_F(DeviceChanges, AfterAResumeEveryLockWritesItsValuesAgain) {
    Lock(DESK, 40, 0);
    Lock(HEADSET, HELD_PERCENT, LOCKED_MUTED);
    for (BOOL dropHandles : {FALSE, TRUE}) {
        SCOPED_TRACE(dropHandles ? "handles died" : "handles kept");
        CapturedOutput quiet;
        SimResume(65535, dropHandles);
        RescanCaptureDevices();
        WriteHeldLocks();
        EXPECT_EQ(SimGetVolume(DESK), LevelOf(40));
        EXPECT_EQ(SimGetVolume(HEADSET), LevelOf(HELD_PERCENT));
        EXPECT_NE(SimGetMute(HEADSET), 0u);
        EXPECT_EQ(SimGetVolume(LINE_IN), 65535u) << "a device without a lock was written";
        EXPECT_EQ(SimOrphanHandles(), 0);
        EXPECT_EQ(OpenHandles(DESK), 1);
        EXPECT_EQ(OpenHandles(HEADSET), 1);
    }
}

// A device with a name never seen in this run gets a record at the end and
// no lock; two devices of one name are matched in order.
TEST_F(DeviceChanges, NewNamesGetRecordsOfTheirOwnWithoutALock) {
    SimAddDevice("Webcam Mic");
    SimAddDevice("Line In");
    CapturedOutput output;
    EXPECT_EQ(RescanCaptureDevices(), DEVICES_CHANGED);
    ASSERT_EQ(deviceCount, 5);
    EXPECT_STREQ(DeviceLockTable[3].deviceName, "Webcam Mic");
    EXPECT_STREQ(DeviceLockTable[4].deviceName, "Line In");
    EXPECT_EQ(DeviceLockTable[LINE_IN].waveInId, 2);
    EXPECT_EQ(DeviceLockTable[4].waveInId, 4);
    EXPECT_EQ(DeviceLockTable[4].flags, 0u);
    EXPECT_EQ(DeviceLockTable[4].mixer, nullptr);
    EXPECT_EQ(output.Text(), "Device connected: Webcam Mic\r\n"
                             "Device connected: Line In\r\n");
}

// A device whose open fails as on a gone device, as one that goes again as
// its lock opens it: it is listed, so it is connected without a mixer, and
// the next look, made soon, opens it.
TEST_F(DeviceChanges, ADeviceThatGoesAsItIsOpenedIsLookedAtAgain) {
    Lock(HEADSET, HELD_PERCENT, 0);
    CapturedOutput output;
    ASSERT_EQ(SimRemoveDevice(HEADSET), 0);
    EXPECT_EQ(RescanCaptureDevices(), DEVICES_CHANGED);
    EXPECT_FALSE(IsConnected(DeviceLockTable[HEADSET]));

    int back = SimAddDevice("USB Headset Mic");
    SimSetFault(back, SIM_FAULT_OPEN, MMSYSERR_NODRIVER);
    EXPECT_EQ(RescanCaptureDevices(), DEVICES_UNSETTLED);
    EXPECT_TRUE(IsConnected(DeviceLockTable[HEADSET]));
    EXPECT_FALSE(HasOpenMixer(DeviceLockTable[HEADSET])) << "it is held at the next look";
    SimSetFault(back, SIM_FAULT_OPEN, 0);
    EXPECT_EQ(RescanCaptureDevices(), DEVICES_CHANGED);
    EXPECT_EQ(SimGetVolume(back), LevelOf(HELD_PERCENT));
    EXPECT_EQ(OpenHandles(back), 1);
}

// Entries set before the matching (-2: a device left out; a record: tied by
// its handle) are kept, and a tied record is taken for the others.
TEST(MatchDevicesToRecords, MatchesTheFreeDevicesByNameInOrder) {
    DeviceLock records[4] = {};
    const char* recordNames[] = {"Desk", "Mic", "Mic", "Gone"};
    for (int i = 0; i < 4; ++i)
        CopyDeviceName(records[i].deviceName, recordNames[i], CP_ACP);
    struct Case {
        std::vector<const char*> devices;
        std::vector<int> before;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {{"Desk", "Mic", "Mic", "Gone"}, {-1, -1, -1, -1}, {0, 1, 2, 3}},
        {{"Mic", "Desk"}, {-1, -1}, {1, 0}},
        {{"Mic", "Mic", "Mic"}, {-1, -1, -1}, {1, 2, -1}},
        {{"New", "Gone", "desk"}, {-1, -1, -1}, {-1, 3, -1}},
        {{"Mic", "Mic"}, {-1, 1}, {2, 1}},
        {{"Mic", "Mic"}, {2, -1}, {2, 1}},
        {{"Mic", "Desk", "Mic"}, {-2, -1, -1}, {-2, 0, 1}},
        {{}, {}, {}},
    };
    for (const Case& c : cases) {
        char names[4][DEVICE_NAME_SIZE] = {};
        for (size_t i = 0; i < c.devices.size(); ++i)
            CopyDeviceName(names[i], c.devices[i], CP_ACP);
        int recordOf[4] = {9, 9, 9, 9};
        int count = static_cast<int>(c.devices.size());
        for (int i = 0; i < count; ++i)
            recordOf[i] = c.before[i];
        MatchDevicesToRecords(names, count, records, 4, recordOf);
        EXPECT_EQ(std::vector<int>(recordOf, recordOf + count), c.expected)
            << "devices: " << testing::PrintToString(c.devices)
            << ", before: " << testing::PrintToString(c.before);
    }
}
