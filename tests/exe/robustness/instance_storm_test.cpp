// Ten starts at once: exactly one main window survives and every other
// process ends with status 0.
//
// Without a lock held from the look for a running window until the window
// exists, about one run in three ended here with two windows and two
// running processes.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/running_kestrune.h"

namespace {

const int STARTS = 10;
const DWORD SETTLE_TIMEOUT_MS = 25000;

BOOL CALLBACK CountKestruneWindow(HWND window, LPARAM param) {
    char name[32] = "";
    GetClassNameA(window, name, sizeof name);
    if (strcmp(name, "Kestrune") == 0)
        reinterpret_cast<std::vector<HWND>*>(param)->push_back(window);
    return TRUE;
}

std::vector<HWND> KestruneWindows() {
    std::vector<HWND> windows;
    EnumWindows(CountKestruneWindow, reinterpret_cast<LPARAM>(&windows));
    return windows;
}

} // namespace

TEST(InstanceStorm, TenStartsAtOnceLeaveOneWindowAndTheRestEndWithStatusZero) {
    SimReset();
    SimAddDevice("Desk Microphone");
    SimAddDevice("Headset Mic");
    InstallDir install;
    ASSERT_TRUE(WriteFileBytes(install.File("config.ini"),
                               ConfigText({{"Headset Mic", true, 40, true, false}})));

    std::vector<std::unique_ptr<KestruneProcess>> processes;
    for (int i = 0; i < STARTS; ++i) {
        processes.push_back(std::make_unique<KestruneProcess>());
        ASSERT_TRUE(processes.back()->Start(install.Path())) << "start " << i;
    }

    // Wait until the nine others have ended and the survivor's window shows
    // (or the time is up): with one process left, no second window can come,
    // and the windows of the ended ones are gone.
    std::vector<bool> ended(STARTS, false);
    std::vector<DWORD> status(STARTS, 99);
    WaitUntil(
        [&] {
            int running = 0;
            for (int i = 0; i < STARTS; ++i) {
                if (!ended[i])
                    ended[i] = processes[i]->WaitForExit(0, &status[i]);
                running += !ended[i];
            }
            return running <= 1 && KestruneWindows().size() == 1;
        },
        SETTLE_TIMEOUT_MS);

    std::vector<HWND> windows = KestruneWindows();
    int survivors = 0;
    for (int i = 0; i < STARTS; ++i) {
        if (ended[i]) {
            EXPECT_EQ(status[i], 0u) << "process " << i << " ended with status " << status[i];
        } else {
            ++survivors;
        }
    }
    EXPECT_EQ(windows.size(), 1u) << "main windows after " << STARTS << " starts at once";
    EXPECT_EQ(survivors, 1) << "processes still running";

    // Every survivor closes cleanly.
    for (HWND window : windows)
        PostMessageA(window, WM_CLOSE, 0, 0);
    for (int i = 0; i < STARTS; ++i) {
        if (ended[i])
            continue;
        DWORD last = 99;
        EXPECT_TRUE(processes[i]->WaitForExit(15000, &last)) << "survivor " << i << " hangs";
        EXPECT_EQ(last, 0u);
    }
}
