// The session ends while changes made on the lock page are pending: once
// WM_ENDSESSION says it ends, config.ini holds them, although the process is
// then ended without its window ever being destroyed. A session end that is
// called off writes nothing.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <string>

#include "tests/support/running_kestrune.h"
#include "ui/controls.h"

namespace {

const int SEND_TIMEOUT_MS = 5000;
const int NEW_PERCENT = 37;

} // namespace

TEST(SessionEnd, PendingChangesAreInTheFileOnceTheSessionEnds) {
    SimReset();
    SimAddDevice("Desk Microphone");
    SimAddDevice("Headset Mic");
    InstallDir install;
    std::string config = install.File("config.ini");
    const std::string original = ConfigText(
        {{"Desk Microphone", true, 50, false, false}, {"Headset Mic", true, 40, false, false}});
    ASSERT_TRUE(WriteFileBytes(config, original));

    KestruneProcess kestrune;
    HWND window = StartAndAnswerBoxes(kestrune, install.Path(), 0, 2);
    ASSERT_NE(window, nullptr);
    HWND slider = FindControl(window, IDC_VOLSLIDER, nullptr);
    HWND muteLock = FindControl(window, IDC_MUTELOCK, nullptr);
    ASSERT_NE(slider, nullptr);
    ASSERT_NE(muteLock, nullptr);

    // On the selected lock (the headset, added last): the slider moved to
    // 37 % and the mute lock switched on.
    DWORD_PTR answer = 0;
    ASSERT_TRUE(SendMessageTimeoutA(window, WM_HSCROLL, MAKEWPARAM(TB_THUMBPOSITION, NEW_PERCENT),
                                    reinterpret_cast<LPARAM>(slider), SMTO_ABORTIFHUNG,
                                    SEND_TIMEOUT_MS, &answer));
    ASSERT_TRUE(
        SendMessageTimeoutA(muteLock, BM_CLICK, 0, 0, SMTO_ABORTIFHUNG, SEND_TIMEOUT_MS, &answer));
    ASSERT_TRUE(SendMessageTimeoutA(muteLock, BM_GETCHECK, 0, 0, SMTO_ABORTIFHUNG, SEND_TIMEOUT_MS,
                                    &answer));
    ASSERT_EQ(answer, static_cast<DWORD_PTR>(BST_CHECKED)) << "the click did not reach the box";

    EXPECT_EQ(ReadFileBytes(config), original) << "written before the session ended";

    // Asked, the program lets the session end; told that it does not end
    // after all, it writes nothing.
    ASSERT_TRUE(SendMessageTimeoutA(window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF,
                                    SMTO_ABORTIFHUNG, SEND_TIMEOUT_MS, &answer));
    EXPECT_NE(answer, 0u) << "the program refused the session end";
    ASSERT_TRUE(SendMessageTimeoutA(window, WM_ENDSESSION, FALSE, ENDSESSION_LOGOFF,
                                    SMTO_ABORTIFHUNG, SEND_TIMEOUT_MS, &answer));
    EXPECT_EQ(ReadFileBytes(config), original) << "written although the session did not end";

    ASSERT_TRUE(SendMessageTimeoutA(window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF,
                                    SMTO_ABORTIFHUNG, SEND_TIMEOUT_MS, &answer));
    ASSERT_TRUE(SendMessageTimeoutA(window, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF,
                                    SMTO_ABORTIFHUNG, SEND_TIMEOUT_MS, &answer));
    std::vector<SavedLock> saved = ReadSavedLocks(config);
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[0].deviceName, "Desk Microphone");
    EXPECT_EQ(saved[0].volume, "50");
    EXPECT_EQ(saved[0].muteEnabled, "false");
    EXPECT_EQ(saved[1].deviceName, "Headset Mic");
    EXPECT_EQ(saved[1].volume, std::to_string(NEW_PERCENT));
    EXPECT_EQ(saved[1].muteEnabled, "true");
    EXPECT_EQ(saved[1].volEnabled, "true");

    // The system now ends the process; the file stays as it is.
    DWORD status = 0;
    EXPECT_FALSE(kestrune.WaitForExit(0, &status)) << "the program ended by itself";
}
