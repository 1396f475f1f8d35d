// The start that the robustness tests share hands over Kestrune's window only
// once it has seen the load end: a caller must never go on as if all were
// well with a program that is still loading, or stuck in its load.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "tests/support/running_kestrune.h"

namespace {

// Far longer than loading one lock takes, and short enough to wait out a
// load that never ends.
const int SHORT_BUDGET_MS = 5000;
const int STEP_TIMEOUT_MS = 5000;

class RobustnessSupport : public ::testing::Test {
  protected:
    void SetUp() override {
        SimReset();
        SimAddDevice("Desk Microphone");
    }

    InstallDir install_;
};

} // namespace

TEST_F(RobustnessSupport, StartHandsOverTheWindowOnlyOnceTheLoadIsSeenToEnd) {
    struct Case {
        const char* name;
        size_t expectedBoxes;
        int lockTabs;
        bool loads;
    };
    // One lock is configured: it shows no box and makes one lock tab.
    const Case cases[] = {
        {"its one lock tab", 0, 1, true},
        {"a second lock tab, which never comes", 0, 2, false},
        {"a box and a second lock tab, neither of which comes", 1, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(WriteFileBytes(install_.File("config.ini"),
                                   ConfigText({{"Desk Microphone", true, 50, false, false}})));
        KestruneProcess kestrune;
        HWND window = nullptr;
        if (c.loads) {
            window = StartAndAnswerBoxes(kestrune, install_.Path(), c.expectedBoxes, c.lockTabs,
                                         nullptr, SHORT_BUDGET_MS);
            EXPECT_NE(window, nullptr);
        } else {
            EXPECT_NONFATAL_FAILURE(window = StartAndAnswerBoxes(kestrune, install_.Path(),
                                                                 c.expectedBoxes, c.lockTabs,
                                                                 nullptr, SHORT_BUDGET_MS),
                                    "not seen to end");
            EXPECT_EQ(window, nullptr);
        }
        // A start that failed has no window to wait for.
        ASSERT_NE(kestrune.Id(), 0u) << "no process was started";
        HWND shown = kestrune.WaitForMainWindow(STEP_TIMEOUT_MS);
        ASSERT_NE(shown, nullptr);
        DWORD status = 99;
        EXPECT_TRUE(kestrune.CloseAndWait(shown, &status)) << "did not end";
    }
}
