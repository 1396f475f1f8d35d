// Generated config.ini files (tests/support/generated_config.h) through real
// starts: the program shows the boxes that the file calls for, runs, ends
// with status 0 when closed, and leaves a file that loads cleanly. Their
// in-process loads are the configuration's own cases.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/generated_config.h"
#include "tests/support/running_kestrune.h"

namespace {

const int REAL_START_CASES = 8;

} // namespace

// The same generator through real starts: the program shows the boxes that
// the file calls for, runs, ends with status 0 when closed, and leaves a file
// that loads cleanly with the locks that it had (and those it kept).
TEST_F(ConfigFuzz, RealStartsAnswerEveryBoxEndWithStatusZeroAndLeaveAFileThatLoadsCleanly) {
    SimReset();
    for (const char* name : FUZZ_DEVICE_NAMES)
        SimAddDevice(name);
    for (int i = 0; i < REAL_START_CASES; ++i) {
        // Seeds apart from the in-process ones; only files that ask for
        // something (boxes or locks) are worth a start.
        unsigned long long seed = firstSeed_ + 1000000 + i;
        Rng rng{seed};
        std::string bytes;
        std::string probe = TempPath("kestrune-fuzz-probe.ini");
        LoadResult expected;
        for (int tries = 0; tries < 50; ++tries) {
            bytes = GenerateConfig(rng);
            WriteFileBytes(probe, bytes);
            expected = ReferenceLoad(probe);
            if (!expected.posted.empty() || !expected.boxes.empty())
                break;
        }
        DeleteFileA(probe.c_str());
        SCOPED_TRACE("seed " + std::to_string(seed) + ", file:\n" + Shown(bytes));

        InstallDir install;
        std::string config = install.File("config.ini");
        ASSERT_TRUE(WriteFileBytes(config, bytes));
        KestruneProcess kestrune;
        std::vector<SeenBox> boxes;
        HWND window = StartAndAnswerBoxes(kestrune, install.Path(), expected.boxes.size(),
                                          static_cast<int>(expected.posted.size()), &boxes);
        ASSERT_NE(window, nullptr) << "no main window";
        EXPECT_EQ(BoxesText(boxes), BoxesText(expected.boxes));
        std::vector<LPARAM> tabs;
        ASSERT_TRUE(ReadTabDevices(kestrune.Id(), window, &tabs));
        std::vector<LPARAM> expectedTabs(expected.posted.begin(), expected.posted.end());
        if (expectedTabs.empty())
            expectedTabs = {-1};    // the welcome tab
        expectedTabs.push_back(-1); // "+"
        EXPECT_EQ(tabs, expectedTabs) << "output:\n" << kestrune.Output();

        DWORD status = 99;
        ASSERT_TRUE(kestrune.CloseAndWait(window, &status)) << "did not end after WM_CLOSE";
        EXPECT_EQ(status, 0u);

        LoadResult reloaded = ProgramLoad(config);
        EXPECT_EQ(BoxesText(reloaded.boxes), KeptBoxesText(expected.Absent()))
            << "the saved file does not load cleanly";
        std::vector<int> active(expected.posted);
        std::sort(active.begin(), active.end());
        EXPECT_EQ(reloaded.posted, active);
        if (HasFailure())
            FAIL() << "real start failed: seed " << seed;
    }
}
