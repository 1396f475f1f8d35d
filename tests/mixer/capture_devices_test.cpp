#include <gtest/gtest.h>

#include <string>

#include "core/device_lock.h"
#include "mixer/capture_devices.h"
#include "sim/sim_mixer.h"
#include "tests/support/captured_output.h"
#include "tests/support/message_boxes.h"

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
