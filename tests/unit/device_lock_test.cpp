/*
 * Checks the arithmetic between slider percentages and 16-bit mixer levels, and the creation of
 * the global device table. The conversion tests are pure calls, while the table tests share
 * DeviceLockTable and deviceCount, which each CreateDeviceLockTable call sets anew.
 */
#include <gtest/gtest.h>

#include "core/device_lock.h"

TEST(Conversions, EveryPercentageSurvivesTheRoundTrip) {
    for (int p = 0; p <= 100; ++p)
        EXPECT_EQ(LevelToPercent(PercentToLevel(p)), p) << "percent " << p;
}

TEST(Conversions, PercentToLevelValues) {
    // 150 gives 98450, above 65535: a percentage over 100 is not clamped, so callers must keep
    // within range.
    const struct {
        int percent;
        int level;
    } cases[] = {{0, 0},      {1, 656},    {2, 1312},   {3, 1969},    {50, 32816}, {57, 37411},
                 {70, 45943}, {98, 64320}, {99, 64977}, {100, 65535}, {150, 98450}};
    for (const auto& c : cases)
        EXPECT_EQ(PercentToLevel(c.percent), c.level) << "percent " << c.percent;
}

TEST(Conversions, LevelToPercentBoundaries) {
    // Pairs on either side of a switch pin rounding to the nearest percent of 65535: 983 is
    // 1.49998 percent and gives 1, 984 is 1.5015 and gives 2.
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
    }
    // A count of zero is valid and replaces the three entries, so no later test sees them.
    CreateDeviceLockTable(0);
    EXPECT_EQ(deviceCount, 0);
}

// Without memory for the table the count must not promise entries that are
// not there: the start-up ends on this, before anything reads the table.
TEST(DeviceLockTable, NoMemoryForItLeavesNoTableAndNoDevices) {
    // The largest int count, multiplied by the entry size, asks for many gigabytes.
    EXPECT_FALSE(CreateDeviceLockTable(2147483647));
    EXPECT_EQ(deviceCount, 0);
    EXPECT_EQ(DeviceLockTable, nullptr);
}
