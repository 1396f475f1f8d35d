// The welcome and About texts of the real Kestrune.exe, written out here in
// full. Every other test builds them from the header that the program itself
// uses, so a wrong name, version or copyright line in it would pass them all;
// this one fails, and is the one to change when the texts change on purpose.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "sim/sim_mixer.h"
#include "tests/support/kestrune_process.h"
#include "tests/support/message_boxes.h"
#include "tray/tray_icon.h"
#include "ui/controls.h"

namespace {

const int STEP_TIMEOUT_MS = 5000;
const int MAX_TEXT = 1024;

const char EXACT_WELCOME_TEXT[] = "Welcome to Kestrune V1.3!\r\n"
                                  "\r\n"
                                  "You don't currently have any device locks configured.\r\n"
                                  "Click on the '+' tab to select a new device to configure.\r\n"
                                  "\r\n"
                                  "(c) 2025-26 Kestrune authors";

const char EXACT_ABOUT_CAPTION[] = "About Kestrune";
const char EXACT_ABOUT_TEXT[] = "Kestrune\r\n"
                                "Version 1.3\r\n"
                                "\r\n"
                                "More great software available at:\r\n"
                                "https://kestrune.example.org\r\n"
                                "\r\n"
                                "(c) 2025-26 Kestrune authors";

class VisibleTexts : public ::testing::Test {
  protected:
    void SetUp() override {
        SimReset();
        SimAddDevice("Desk Microphone");
    }
    void TearDown() override {
        if (window_ && IsWindow(window_)) {
            DWORD status = 99;
            EXPECT_TRUE(kestrune_.CloseAndWait(window_, &status)) << "did not end";
            EXPECT_EQ(status, 0u);
        }
    }

    InstallDir install_;
    KestruneProcess kestrune_;
    HWND window_ = nullptr;
};

std::string Text(HWND window) {
    char text[MAX_TEXT] = "";
    GetWindowTextA(window, text, sizeof text);
    return text;
}

} // namespace

TEST_F(VisibleTexts, WelcomeAndAboutTextsAreExactlyTheseBytes) {
    // No configuration yet: the welcome page is what a first start shows.
    ASSERT_TRUE(kestrune_.Start(install_.Path()));
    window_ = kestrune_.WaitForMainWindow(START_TIMEOUT_MS);
    ASSERT_NE(window_, nullptr);
    HWND welcome = FindControl(window_, IDC_WELCOME, "Static");
    ASSERT_NE(welcome, nullptr);
    WaitUntil([&] { return IsWindowVisible(welcome) && !Text(welcome).empty(); }, STEP_TIMEOUT_MS);
    EXPECT_EQ(Text(welcome), EXACT_WELCOME_TEXT);

    PostMessageA(window_, WM_COMMAND, IDM_ABOUT, 0);
    HWND box = WaitForMessageBox(kestrune_.Id(), STEP_TIMEOUT_MS);
    ASSERT_NE(box, nullptr) << "no About box";
    SeenBox about = AnswerMessageBox(box);
    EXPECT_EQ(about.caption, EXACT_ABOUT_CAPTION);
    EXPECT_EQ(about.text, EXACT_ABOUT_TEXT);
    EXPECT_TRUE(WaitUntil([&] { return !IsWindow(box); }, STEP_TIMEOUT_MS));
}
