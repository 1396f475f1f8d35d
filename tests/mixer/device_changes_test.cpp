// Devices that come and go while the program runs: the look at the device
// set that follows the system's notice, against the simulated mixer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/device_lock.h"
#include "core/process_handles.h"
#include "mixer/capture_devices.h"
#include "mixer/lock_enforcement.h"
#include "sim/sim_mixer.h"
#include "tests/support/captured_output.h"
#include "tests/support/sim_log.h"

namespace {

const int DESK = 0, HEADSET = 1, LINE_IN = 2;
const int HELD_PERCENT = 70;

int OpenHandles(int simIndex) {
    SimDeviceInfo info = {};
    return SimGetDevice(simIndex, &info) == 0 ? info.openHandles : -1;
}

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
    EXPECT_EQ(RescanCaptureDevices(true), DEVICES_CHANGED);
    const DeviceLock& headset = DeviceLockTable[HEADSET];
    EXPECT_FALSE(IsConnected(headset));
    EXPECT_EQ(headset.mixer, nullptr);
    EXPECT_EQ(headset.flags, LOCK_VOLUME | LOCK_MUTE | LOCK_ACTIVE);
    EXPECT_EQ(DeviceLockTable[LINE_IN].waveInId, 1) << "ids are positions";
    EXPECT_EQ(output.Text(), "Device disconnected: USB Headset Mic\r\n");

    // Nothing changed since: nothing to do, and nothing is said.
    EXPECT_EQ(RescanCaptureDevices(true), DEVICES_UNCHANGED);

    int back = SimAddDevice("USB Headset Mic");
    SimSetVolume(back, 65535);
    SimSetMute(back, 0);
    unsigned long long before = SimLogEnd();
    EXPECT_EQ(RescanCaptureDevices(true), DEVICES_CHANGED);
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
    EXPECT_EQ(RescanCaptureDevices(true), DEVICES_CHANGED);
    EXPECT_EQ(DeviceLockTable[HEADSET].waveInId, 0);
    EXPECT_EQ(DeviceLockTable[LINE_IN].waveInId, 1);

    ASSERT_EQ(SimInsertDevice(0, "Desk Microphone"), 0);
    EXPECT_EQ(RescanCaptureDevices(true), DEVICES_CHANGED);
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
// but its handle is dead. A look after the system's notice finds that; a
// look that only follows a failed call does not reopen anything.
TEST_F(DeviceChanges, DeadHandleIsOpenedAgainOnlyAfterTheSystemsNotice) {
    Lock(HEADSET, HELD_PERCENT, 0);
    ASSERT_EQ(SimRemoveDevice(HEADSET), 0);
    ASSERT_EQ(SimInsertDevice(HEADSET, "USB Headset Mic"), HEADSET);
    SimSetVolume(HEADSET, 65535);
    CapturedOutput output;

    EXPECT_EQ(RescanCaptureDevices(false), DEVICES_UNCHANGED);
    EXPECT_EQ(OpenHandles(HEADSET), 0);

    EXPECT_EQ(RescanCaptureDevices(true), DEVICES_CHANGED);
    EXPECT_EQ(OpenHandles(HEADSET), 1);
    EXPECT_EQ(SimGetVolume(HEADSET), static_cast<DWORD>(PercentToLevel(HELD_PERCENT)));
    EXPECT_EQ(output.Text(), "Device disconnected: USB Headset Mic\r\n"
                             "Device connected: USB Headset Mic\r\n");
}

// A device with a name never seen in this run gets a record at the end and
// no lock; two devices of one name are matched in order.
TEST_F(DeviceChanges, NewNamesGetRecordsOfTheirOwnWithoutALock) {
    SimAddDevice("Webcam Mic");
    SimAddDevice("Line In");
    CapturedOutput output;
    EXPECT_EQ(RescanCaptureDevices(true), DEVICES_CHANGED);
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

// Devices that change while they are being read, or go again as their lock
// opens them: nothing half-read is taken over, and the next look does it.
TEST_F(DeviceChanges, AChangingSetIsLookedAtAgain) {
    Lock(HEADSET, HELD_PERCENT, 0);
    CapturedOutput output;
    ASSERT_EQ(SimRemoveDevice(HEADSET), 0);
    SimSetFault(1, SIM_FAULT_LINE, MMSYSERR_BADDEVICEID); // Line In, now at 1
    EXPECT_EQ(RescanCaptureDevices(true), DEVICES_UNSETTLED);
    EXPECT_TRUE(IsConnected(DeviceLockTable[HEADSET]));
    EXPECT_EQ(output.Text(), "");
    SimSetFault(1, SIM_FAULT_LINE, 0);
    EXPECT_EQ(RescanCaptureDevices(true), DEVICES_CHANGED);
    EXPECT_FALSE(IsConnected(DeviceLockTable[HEADSET]));

    int back = SimAddDevice("USB Headset Mic");
    SimSetFault(back, SIM_FAULT_OPEN, MMSYSERR_NODRIVER);
    EXPECT_EQ(RescanCaptureDevices(true), DEVICES_UNSETTLED);
    EXPECT_FALSE(IsConnected(DeviceLockTable[HEADSET])) << "it arrives at the next look";
    SimSetFault(back, SIM_FAULT_OPEN, 0);
    EXPECT_EQ(RescanCaptureDevices(true), DEVICES_CHANGED);
    EXPECT_EQ(SimGetVolume(back), static_cast<DWORD>(PercentToLevel(HELD_PERCENT)));
    EXPECT_EQ(OpenHandles(back), 1);
}

TEST(MatchDevicesToRecords, MatchesByNameInOrder) {
    DeviceLock records[4] = {};
    const char* recordNames[] = {"Desk", "Mic", "Mic", "Gone"};
    for (int i = 0; i < 4; ++i)
        CopyDeviceName(records[i].deviceName, recordNames[i], CP_ACP);
    struct Case {
        std::vector<const char*> devices;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {{"Desk", "Mic", "Mic", "Gone"}, {0, 1, 2, 3}},
        {{"Mic", "Desk"}, {1, 0}},
        {{"Mic", "Mic", "Mic"}, {1, 2, -1}},
        {{"New", "Gone", "desk"}, {-1, 3, -1}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        char names[4][DEVICE_NAME_SIZE] = {};
        for (size_t i = 0; i < c.devices.size(); ++i)
            CopyDeviceName(names[i], c.devices[i], CP_ACP);
        int recordOf[4] = {9, 9, 9, 9};
        int count = static_cast<int>(c.devices.size());
        MatchDevicesToRecords(names, count, records, 4, recordOf);
        EXPECT_EQ(std::vector<int>(recordOf, recordOf + count), c.expected)
            << "devices: " << testing::PrintToString(c.devices);
    }
}
