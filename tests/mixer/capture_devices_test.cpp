#include <gtest/gtest.h>

#include <string>

#include "core/device_lock.h"
#include "core/process_handles.h"
#include "mixer/capture_devices.h"
#include "mixer/device_mixer.h"
#include "mixer/lock_enforcement.h"
#include "sim/sim_mixer.h"
#include "tests/support/captured_output.h"
#include "tests/support/message_boxes.h"
#include "tests/support/sim_devices.h"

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
