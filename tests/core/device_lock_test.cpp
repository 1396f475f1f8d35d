#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "core/device_lock.h"

TEST(Conversions, EveryPercentageSurvivesTheRoundTrip) {
    for (int p = 0; p <= 100; ++p)
        EXPECT_EQ(LevelToPercent(PercentToLevel(p)), p) << "percent " << p;
}

TEST(Conversions, PercentToLevelValues) {
    const struct {
        int percent;
        int level;
    } cases[] = {{0, 0},      {1, 656},    {2, 1312},   {3, 1969},    {50, 32816}, {57, 37411},
                 {70, 45943}, {98, 64320}, {99, 64977}, {100, 65535}, {150, 98450}};
    for (const auto& c : cases)
        EXPECT_EQ(PercentToLevel(c.percent), c.level) << "percent " << c.percent;
}

TEST(Conversions, LevelToPercentBoundaries) {
    const struct {
        int level;
        int percent;
    } cases[] = {{0, 0},      {327, 0},     {328, 1},    {983, 1},    {984, 2},
                 {45546, 69}, {45547, 70},  {46202, 70}, {46203, 71}, {65000, 99},
                 {65207, 99}, {65208, 100}, {65535, 100}};
    for (const auto& c : cases)
        EXPECT_EQ(LevelToPercent(c.level), c.percent) << "level " << c.level;
}

TEST(Conversions, SliderStepsAreWholeLevels) {
    // The last step is the short one; every other step is 656 or 657 units.
    EXPECT_EQ(PercentToLevel(100) - PercentToLevel(99), 558);
    for (int p = 1; p < 100; ++p) {
        int step = PercentToLevel(p) - PercentToLevel(p - 1);
        EXPECT_TRUE(step == 656 || step == 657) << "step to " << p << " is " << step;
    }
}

TEST(DeviceLockTable, StartsZeroFilled) {
    CreateDeviceLockTable(3);
    ASSERT_EQ(deviceCount, 3);
    for (int i = 0; i < deviceCount; ++i) {
        const DeviceLock& lock = DeviceLockTable[i];
        EXPECT_EQ(lock.mixer, nullptr);
        EXPECT_EQ(lock.flags, 0u);
        EXPECT_EQ(lock.lockedVolume, 0);
        EXPECT_EQ(lock.lockedMute, 0);
        EXPECT_EQ(lock.volumeControlId, 0u);
        EXPECT_EQ(lock.muteControlId, 0u);
        EXPECT_EQ(lock.deviceName[0], '\0');
        EXPECT_EQ(lock.waveInId, i) << "record i is wave-input device i at start";
    }
    CreateDeviceLockTable(0);
    EXPECT_EQ(deviceCount, 0);
}

// Without memory for the table the count must not promise entries that are
// not there: the start-up ends on this, before anything reads the table.
TEST(DeviceLockTable, NoMemoryForItLeavesNoTableAndNoDevices) {
    EXPECT_FALSE(CreateDeviceLockTable(2147483647));
    EXPECT_EQ(deviceCount, 0);
    EXPECT_EQ(DeviceLockTable, nullptr);
}

// Records added while the program runs keep the ones before them, whatever
// the table's growth does to its memory.
TEST(DeviceLockTable, AddedRecordsKeepTheOnesBefore) {
    ASSERT_TRUE(CreateDeviceLockTable(2));
    DeviceLockTable[1].flags = LOCK_ACTIVE | LOCK_MUTE;
    DeviceLockTable[1].lockedVolume = 1234;
    for (int i = 0; i < 40; ++i) {
        std::string name = "Device " + std::to_string(i);
        int record = AddDeviceRecord(name.c_str(), i % 2 ? NO_WAVE_IN : 2 + i);
        ASSERT_EQ(record, 2 + i);
        EXPECT_STREQ(DeviceLockTable[record].deviceName, name.c_str());
        EXPECT_EQ(DeviceLockTable[record].flags, 0u);
        EXPECT_EQ(IsConnected(DeviceLockTable[record]), i % 2 == 0);
    }
    EXPECT_EQ(deviceCount, 42);
    EXPECT_EQ(DeviceLockTable[1].flags, LOCK_ACTIVE | LOCK_MUTE);
    EXPECT_EQ(DeviceLockTable[1].lockedVolume, 1234);
    EXPECT_EQ(DeviceLockTable[1].waveInId, 1);
}

// A name is cut to 31 bytes at a character boundary: on a double-byte code
// page a lead byte without its trail byte would show as garbage.
TEST(DeviceNames, AreCutAtACharacterBoundary) {
    const std::string ascii(29, 'a');
    const std::string kana = "\x82\xa0"; // one character in code page 932
    const struct {
        std::string name;
        UINT codePage;
        std::string expected;
    } cases[] = {
        {ascii + "bb", 932, ascii + "bb"},      {ascii + kana, 932, ascii + kana},
        {ascii + "b" + kana, 932, ascii + "b"}, {ascii + "b" + kana, 1252, ascii + "b\x82"},
        {ascii + "bbbbbb", 932, ascii + "bb"},  {"", 932, ""},
    };
    for (const auto& c : cases) {
        char target[DEVICE_NAME_SIZE];
        memset(target, 'x', sizeof target);
        CopyDeviceName(target, c.name.c_str(), c.codePage);
        EXPECT_EQ(std::string(target), c.expected) << "code page " << c.codePage;
    }
}
