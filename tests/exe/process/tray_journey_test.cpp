// The real Kestrune.exe in the notification area: its icon, hiding instead
// of minimising, the double click that brings it back, the tray menu, the
// shell's restart announcement, and the mute lock while a box or the menu
// runs its own loop.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "core/version.h"
#include "sim/sim_mixer.h"
#include "tests/support/kestrune_process.h"
#include "tests/support/message_boxes.h"
#include "tray/tray_icon.h"

namespace {

const int STEP_TIMEOUT_MS = 5000;

class TrayJourney : public ::testing::Test {
  protected:
    void SetUp() override {
        SimReset();
        SimAddDevice("Desk Microphone");
        ASSERT_TRUE(kestrune_.Start(install_.Path()));
        window_ = kestrune_.WaitForMainWindow(START_TIMEOUT_MS);
        ASSERT_NE(window_, nullptr);
        ASSERT_TRUE(WaitUntil([&] { return IconInTray(window_); }, STEP_TIMEOUT_MS))
            << "no tray icon";
    }
    void TearDown() override {
        if (window_ && IsWindow(window_)) {
            DWORD status = 99;
            EXPECT_TRUE(kestrune_.CloseAndWait(window_, &status)) << "did not end";
            EXPECT_EQ(status, 0u);
        }
    }

    bool Visible() { return IsWindowVisible(window_) != FALSE; }

    void PostTrayMouse(WORD mouseMessage) {
        PostMessageA(window_, WM_TRAYICON, TRAY_ICON_ID, mouseMessage);
    }

    // Opens the tray menu with the given button and chooses with the keys.
    void ChooseFromTrayMenu(WORD button, std::vector<WPARAM> keys) {
        PostTrayMouse(button);
        std::vector<HWND> menus;
        ASSERT_TRUE(
            WaitUntil([&] { return !(menus = TopWindowsOf(kestrune_.Id(), MENU_CLASS)).empty(); },
                      STEP_TIMEOUT_MS))
            << "the tray menu did not open";
        for (WPARAM key : keys)
            PostMessageA(menus[0], WM_KEYDOWN, key, 0);
        EXPECT_TRUE(WaitUntil([&] { return TopWindowsOf(kestrune_.Id(), MENU_CLASS).empty(); },
                              STEP_TIMEOUT_MS))
            << "the tray menu stayed open";
        // A hand's next click comes once the program is done with the menu.
        EXPECT_TRUE(LoopPassesGoneBy(window_));
    }

    InstallDir install_;
    KestruneProcess kestrune_;
    HWND window_ = nullptr;
};

} // namespace

TEST_F(TrayJourney, MinimisingHidesAndADoubleClickOnTheIconBringsItBack) {
    RECT before;
    GetWindowRect(window_, &before);
    PostMessageA(window_, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    ASSERT_TRUE(WaitUntil([&] { return !Visible(); }, STEP_TIMEOUT_MS)) << "still shown";
    EXPECT_FALSE(IsIconic(window_)) << "minimised instead of hidden";
    EXPECT_TRUE(IconInTray(window_));
    EXPECT_TRUE(LoopPassesGoneBy(window_)) << "hiding ended the program";
    DWORD status = 0;
    EXPECT_FALSE(kestrune_.WaitForExit(0, &status)) << "hiding ended the program";

    PostTrayMouse(WM_LBUTTONDBLCLK);
    ASSERT_TRUE(WaitUntil([&] { return Visible(); }, STEP_TIMEOUT_MS)) << "not brought back";
    EXPECT_FALSE(IsIconic(window_));
    RECT after;
    GetWindowRect(window_, &after);
    EXPECT_TRUE(EqualRect(&before, &after)) << "moved or resized";
    EXPECT_TRUE(WaitUntil([&] { return GetForegroundWindow() == window_; }, STEP_TIMEOUT_MS));

    // A second double click hides it again.
    PostTrayMouse(WM_LBUTTONDBLCLK);
    EXPECT_TRUE(WaitUntil([&] { return !Visible(); }, STEP_TIMEOUT_MS));
}

TEST_F(TrayJourney, MenuShowsAndHidesTheWindowAndOpensTheAboutBox) {
    // Down, Enter: "Show/Hide Window", from a left and from a right click.
    ChooseFromTrayMenu(WM_RBUTTONDOWN, {VK_DOWN, VK_RETURN});
    EXPECT_TRUE(WaitUntil([&] { return !Visible(); }, STEP_TIMEOUT_MS)) << "not hidden";
    ChooseFromTrayMenu(WM_LBUTTONDOWN, {VK_DOWN, VK_RETURN});
    EXPECT_TRUE(WaitUntil([&] { return Visible(); }, STEP_TIMEOUT_MS)) << "not shown";

    // Down, Down, Enter skips the separator and chooses "About".
    ChooseFromTrayMenu(WM_RBUTTONDOWN, {VK_DOWN, VK_DOWN, VK_RETURN});
    HWND box = WaitForMessageBox(kestrune_.Id(), STEP_TIMEOUT_MS);
    ASSERT_NE(box, nullptr) << "no About box";
    EXPECT_EQ(GetWindow(box, GW_OWNER), window_);
    SeenBox about = AnswerMessageBox(box);
    EXPECT_EQ(about.caption, "About Kestrune");
    EXPECT_EQ(about.text.rfind(KESTRUNE_PRODUCT "\r\nVersion " KESTRUNE_VERSION
                                                "\r\n\r\nMore great software available at:\r\n",
                               0),
              0u)
        << about.text;
    bool gone = WaitUntil([&] { return TopWindowsOf(kestrune_.Id(), MESSAGE_BOX_CLASS).empty(); },
                          STEP_TIMEOUT_MS);
    std::string left;
    for (HWND open : TopWindowsOf(kestrune_.Id(), MESSAGE_BOX_CLASS)) {
        SeenBox seen = ReadMessageBox(open);
        left += " \"" + seen.caption + "\": \"" + seen.text + "\"" +
                (open == box ? " (the one answered)" : "");
    }
    EXPECT_TRUE(gone) << "boxes still open:" << left;
}

TEST_F(TrayJourney, IconIsAddedAgainWhenTheTaskbarIsCreated) {
    // The shell restarts and has lost every icon.
    NOTIFYICONDATAA lost = {};
    lost.cbSize = NOTIFYICONDATAA_V3_SIZE;
    lost.hWnd = window_;
    lost.uID = TRAY_ICON_ID;
    ASSERT_TRUE(Shell_NotifyIconA(NIM_DELETE, &lost));
    ASSERT_FALSE(IconInTray(window_));

    // The new shell announces itself to every top-level window.
    PostMessageA(HWND_BROADCAST, RegisterWindowMessageA("TaskbarCreated"), 0, 0);
    EXPECT_TRUE(WaitUntil([&] { return IconInTray(window_); }, STEP_TIMEOUT_MS))
        << "the icon did not come back";
}

namespace {

// The mute lock is held by the main loop's poll; a modal loop (a message
// box, a menu) runs instead of the main loop. A
// change that sends no notification shows whether the lock still holds.
bool MuteHeldWhile(const std::function<bool()>& stillOpen) {
    SimSetMute(0, 1);
    bool held = WaitUntil([] { return SimGetMute(0) == 0; }, STEP_TIMEOUT_MS);
    EXPECT_TRUE(stillOpen()) << "the modal loop ended before the check";
    return held;
}

} // namespace

TEST(ModalLoops, MuteLockHoldsWhileABoxOrTheTrayMenuIsOpen) {
    SimReset();
    SimAddDevice("Desk Microphone");
    InstallDir install;
    // The desk microphone held unmuted; the second lock's device is absent,
    // so its box is open with the first lock already active.
    ASSERT_TRUE(WriteFileBytes(install.File("config.ini"),
                               "[default]\r\nconfiguredLocks=2\r\n"
                               "[Lock 1]\r\ndeviceName=Desk Microphone\r\nvolEnabled=false\r\n"
                               "muteEnabled=true\r\nmute=false\r\n"
                               "[Lock 2]\r\ndeviceName=USB Headset\r\n"));
    KestruneProcess kestrune;
    ASSERT_TRUE(kestrune.Start(install.Path()));
    HWND window = kestrune.WaitForMainWindow(START_TIMEOUT_MS);
    ASSERT_NE(window, nullptr);

    HWND box = WaitForMessageBox(kestrune.Id(), START_TIMEOUT_MS);
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(MuteHeldWhile([&] { return IsWindow(box) != FALSE; }))
        << "while a box of the load is open";
    AnswerMessageBox(box);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(box); }, STEP_TIMEOUT_MS));

    PostMessageA(window, WM_COMMAND, IDM_ABOUT, 0);
    box = WaitForMessageBox(kestrune.Id(), STEP_TIMEOUT_MS);
    ASSERT_NE(box, nullptr) << "no About box";
    EXPECT_TRUE(MuteHeldWhile([&] { return IsWindow(box) != FALSE; }))
        << "while the About box is open";
    AnswerMessageBox(box);
    // The click on the icon comes once the box has gone, as a hand's would.
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(box); }, STEP_TIMEOUT_MS));
    ASSERT_TRUE(LoopPassesGoneBy(window));

    PostMessageA(window, WM_TRAYICON, TRAY_ICON_ID, WM_RBUTTONDOWN);
    std::vector<HWND> menus;
    ASSERT_TRUE(
        WaitUntil([&] { return !(menus = TopWindowsOf(kestrune.Id(), MENU_CLASS)).empty(); },
                  STEP_TIMEOUT_MS))
        << "the tray menu did not open";
    EXPECT_TRUE(MuteHeldWhile([&] { return IsWindowVisible(menus[0]) != FALSE; }))
        << "while the tray menu is open";
    PostMessageA(menus[0], WM_KEYDOWN, VK_ESCAPE, 0);
    ASSERT_TRUE(WaitUntil([&] { return TopWindowsOf(kestrune.Id(), MENU_CLASS).empty(); },
                          STEP_TIMEOUT_MS));

    // Back in the main loop, it holds as always.
    EXPECT_TRUE(MuteHeldWhile([] { return true; }));
    PostMessageA(window, WM_CLOSE, 0, 0);
    DWORD status = 99;
    EXPECT_TRUE(kestrune.WaitForExit(EXIT_TIMEOUT_MS, &status));
    EXPECT_EQ(status, 0u);
}
