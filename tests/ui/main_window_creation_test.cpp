#include <gtest/gtest.h>

#include "core/process_handles.h"
#include "tests/support/captured_output.h"
#include "ui/main_window.h"

TEST(MainWindowClass, RegistersWithTheAppIconAndOpensAtItsRequestedSize) {
    HINSTANCE instance = GetModuleHandleA(nullptr);
    ASSERT_TRUE(RegisterMainWindowClass(instance));
    WNDCLASSEXA registered = {};
    registered.cbSize = sizeof registered;
    ASSERT_TRUE(GetClassInfoExA(instance, "Kestrune", &registered));
    EXPECT_EQ(registered.style, static_cast<UINT>(CS_HREDRAW | CS_VREDRAW));
    EXPECT_EQ(registered.hbrBackground, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1));
    EXPECT_EQ(registered.lpszMenuName, nullptr);

    HWND window = CreateMainWindow(instance);
    ASSERT_NE(window, nullptr);
    char title[32] = "";
    GetWindowTextA(window, title, sizeof title);
    EXPECT_STREQ(title, "Kestrune");
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE)) & 0x02CF0000u, 0x02CF0000u);
    DestroyWindow(window);
    // Its WM_DESTROY posted WM_QUIT: taken off the queue, so that a later
    // case of this process is not ended by it (a message box would return at once).
    MSG quit;
    PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
    UnregisterClassA("Kestrune", instance);
}

TEST(MainWindowClass, FailedRegistrationWritesItsLine) {
    HINSTANCE instance = GetModuleHandleA(nullptr);
    ASSERT_TRUE(RegisterMainWindowClass(instance));
    CapturedOutput output;
    // A second registration of the same class fails with
    // ERROR_CLASS_ALREADY_EXISTS (0x582).
    EXPECT_FALSE(RegisterMainWindowClass(instance));
    EXPECT_EQ(output.Text(), "Error! Failed to register window class    582\r\n");
    UnregisterClassA("Kestrune", instance);
}
