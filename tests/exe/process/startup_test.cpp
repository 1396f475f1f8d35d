/*
 * Starts the real Kestrune.exe against a simulated mixer and checks what a user meets at startup:
 * the device listing, the window's state, the warning without devices, the second instance and the
 * tray switch. The simulated devices are shared with the started program, so they are set up
 * before it starts. A running instance takes over later starts, so each case closes its program
 * before it starts a fresh one, unless the handover is what it tests.
 */
#include <gtest/gtest.h>

#include <string>

#include "sim/sim_mixer.h"
#include "tests/support/kestrune_process.h"
#include "tests/support/message_boxes.h"

namespace {

// The numbers follow the order in which SetUp adds the devices; the comparison is of the whole
// output, so any further line fails it.
const char TWO_DEVICE_LISTING[] = "Enumerating input devices...\r\n"
                                  " 0) Desk Microphone\r\n"
                                  " 1) Headset Mic\r\n";

class Startup : public ::testing::Test {
  protected:
    void SetUp() override {
        SimReset();
        SimAddDevice("Desk Microphone");
        SimAddDevice("Headset Mic");
    }

    // Closes the main window the way its close box does and expects a clean end.
    void CloseAndExpectStatusZero(KestruneProcess& kestrune, HWND window) {
        // Posting returns at once, so the end has to be waited for; 99 keeps a status that was
        // never filled in from passing as 0.
        PostMessageA(window, WM_CLOSE, 0, 0);
        DWORD status = 99;
        ASSERT_TRUE(kestrune.WaitForExit(EXIT_TIMEOUT_MS, &status)) << "did not end";
        EXPECT_EQ(status, 0u);
    }

    // Made anew for each test, but shared by all starts within one, so a config.ini written there
    // is read by each of them.
    InstallDir install_;
};

} // namespace

TEST_F(Startup, ListsDevicesOpensItsWindowAndEndsWithStatusZeroWhenClosed) {
    KestruneProcess kestrune;
    ASSERT_TRUE(kestrune.Start(install_.Path()));
    HWND window = kestrune.WaitForMainWindow(START_TIMEOUT_MS);
    ASSERT_NE(window, nullptr);

    // Each line is flushed as it is written, with CR LF exactly.
    EXPECT_EQ(kestrune.Output(), TWO_DEVICE_LISTING);
    char title[32] = "";
    GetWindowTextA(window, title, sizeof title);
    EXPECT_STREQ(title, "Kestrune");

    CloseAndExpectStatusZero(kestrune, window);
    // Compared again after the end, to show that closing prints nothing more.
    EXPECT_EQ(kestrune.Output(), TWO_DEVICE_LISTING);
    EXPECT_EQ(FindWindowA("Kestrune", nullptr), nullptr);
}

TEST_F(Startup, OpensInTheNormalStateWhateverShowCommandItIsGiven) {
    for (WORD show : {SW_SHOWMINIMIZED, SW_HIDE, SW_SHOWMAXIMIZED}) {
        KestruneProcess kestrune;
        ASSERT_TRUE(kestrune.Start(install_.Path(), show));
        HWND window = kestrune.WaitForMainWindow(START_TIMEOUT_MS);
        ASSERT_NE(window, nullptr) << "show command " << show;
        // The state is looked at only after this wait, so that a change made just after the window
        // appears is caught too.
        ASSERT_TRUE(LoopPassesGoneBy(window));
        EXPECT_TRUE(IsWindowVisible(window)) << "show command " << show;
        EXPECT_FALSE(IsIconic(window)) << "show command " << show;
        EXPECT_FALSE(IsZoomed(window)) << "show command " << show;
        CloseAndExpectStatusZero(kestrune, window);
    }
}

TEST_F(Startup, SecondInstanceBringsTheHiddenFirstOneBackAndEnds) {
    KestruneProcess first;
    ASSERT_TRUE(first.Start(install_.Path()));
    HWND window = first.WaitForMainWindow(START_TIMEOUT_MS);
    ASSERT_NE(window, nullptr);
    ShowWindow(window, SW_HIDE);
    ASSERT_FALSE(IsWindowVisible(window));

    // From a directory of its own, so that any config.ini it touched would show.
    InstallDir secondInstall;
    KestruneProcess second;
    ASSERT_TRUE(second.Start(secondInstall.Path()));
    DWORD status = 99;
    ASSERT_TRUE(second.WaitForExit(EXIT_TIMEOUT_MS, &status)) << "second instance did not end";
    EXPECT_EQ(status, 0u);
    // The second instance gets as far as listing the devices before it gives way to the first.
    EXPECT_EQ(second.Output(), TWO_DEVICE_LISTING);
    EXPECT_FALSE(FileExists(secondInstall.Path() + "\\config.ini"));

    // Checked without a wait: the second instance must have brought the window back before it
    // ended.
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_FALSE(IsIconic(window));
    EXPECT_EQ(GetForegroundWindow(), window);
    EXPECT_EQ(FindWindowA("Kestrune", nullptr), window);

    CloseAndExpectStatusZero(first, window);
}

TEST_F(Startup, NoCaptureDeviceWarnsBeforeTheWindowOpens) {
    // Takes away the two devices that SetUp added.
    SimReset();
    KestruneProcess kestrune;
    ASSERT_TRUE(kestrune.Start(install_.Path()));
    HWND warning = WaitForMessageBox(kestrune.Id(), START_TIMEOUT_MS);
    ASSERT_NE(warning, nullptr);
    EXPECT_EQ(FindWindowA("Kestrune", nullptr), nullptr) << "the window opened before the warning";
    // The box has to be answered first, since the main window opens only after it.
    SeenBox box = AnswerMessageBox(warning);
    EXPECT_EQ(box.caption, "Kestrune");
    EXPECT_EQ(box.text, "Warning!\r\nNo wave input devices found!");

    HWND window = kestrune.WaitForMainWindow(START_TIMEOUT_MS);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(TopWindowsOf(kestrune.Id(), MESSAGE_BOX_CLASS).empty());
    EXPECT_EQ(kestrune.Output(), "Enumerating input devices...\r\n");
    CloseAndExpectStatusZero(kestrune, window);
}

// At sign-in: the window stays in the tray, as if minimised there, while the
// icon is there and the locks are loaded and held.
TEST_F(Startup, TraySwitchStartsWithTheWindowHiddenAndTheLocksHeld) {
    ASSERT_TRUE(WriteFileBytes(install_.File("config.ini"),
                               "[default]\r\nconfiguredLocks=1\r\n"
                               "[Lock 1]\r\ndeviceName=Headset Mic\r\nvolume=40\r\n"));
    // The switch counts as a word of its own, with a slash or a hyphen, in any case and at any
    // place among the arguments.
    for (const char* arguments : {"/tray", "-TRAY", "--x /Tray other"}) {
        SCOPED_TRACE(arguments);
        // Resets the level on each pass; otherwise the one held in the pass before would satisfy
        // the check below at once.
        SimSetVolume(1, 0);
        KestruneProcess kestrune;
        ASSERT_TRUE(kestrune.Start(install_.Path(), SW_SHOWNORMAL, arguments));
        // The last argument is true because the window is expected to be hidden here.
        HWND window = kestrune.WaitForMainWindow(START_TIMEOUT_MS, true);
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(WaitUntil([&] { return IconInTray(window); }, START_TIMEOUT_MS));
        EXPECT_TRUE(WaitUntil([] { return SimGetVolume(1) == 26253; }, START_TIMEOUT_MS))
            << "the lock is not held";
        // Comes after the waits for the icon and the lock, so that a window shown late, during the
        // load, would be noticed.
        EXPECT_FALSE(IsWindowVisible(window));

        // A second start brings it forward, as from the tray.
        KestruneProcess second;
        // Even with the tray switch given again, a second start must show the first one's window.
        ASSERT_TRUE(second.Start(install_.Path(), SW_SHOWNORMAL, arguments));
        DWORD status = 99;
        ASSERT_TRUE(second.WaitForExit(EXIT_TIMEOUT_MS, &status));
        EXPECT_TRUE(IsWindowVisible(window));
        EXPECT_FALSE(IsIconic(window));
        CloseAndExpectStatusZero(kestrune, window);
    }

    // Any other argument opens the window as always.
    for (const char* arguments : {"tray", "/trayx", "/ tray", "x/tray"}) {
        // These miss the switch in one way each: no slash, a longer word, a space after the slash,
        // and a slash in the middle of a word.
        SCOPED_TRACE(arguments);
        KestruneProcess kestrune;
        ASSERT_TRUE(kestrune.Start(install_.Path(), SW_SHOWNORMAL, arguments));
        HWND window = kestrune.WaitForMainWindow(START_TIMEOUT_MS);
        ASSERT_NE(window, nullptr);
        CloseAndExpectStatusZero(kestrune, window);
    }
}
