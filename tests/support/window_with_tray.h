// A test fixture: the real main window over two simulated microphones, "Desk
// Mic" and "Headset", with its tray icon and every setting as a fresh start
// has it; locks are added and switched on as on their pages, and what the
// program tells the shell of its icon is recorded.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "config/program_settings.h"
#include "core/process_handles.h"
#include "sim/sim_mixer.h"
#include "tests/support/main_window_fixture.h"
#include "tests/support/tray_calls.h"
#include "tray/tray_icon.h"
#include "ui/controls.h"

class WindowWithTray : public ::testing::Test {
  protected:
    void SetUp() override {
        SimReset();
        SimAddDevice("Desk Mic");
        SimAddDevice("Headset");
        programSettings = {};
        programSettings.muteHotkey = DEFAULT_MUTE_HOTKEY;
        ASSERT_TRUE(told_.Installed());
        ASSERT_NE(StartMainWindow(), nullptr);
        AddTrayIcon();
    }
    void TearDown() override {
        if (IsWindow(mainWindow)) {
            EXPECT_TRUE(CloseMainWindow());
        }
    }
    // A tab for the device's lock, as the picker adds it.
    void AddLock(int device) {
        PostMessageA(mainWindow, WM_ADDLOCK, 0, device);
        RunLoopFor(50);
    }
    // A click on a control of the page shown.
    void Click(int id) {
        SendMessageA(Control(id), BM_CLICK, 0, 0);
        RunLoopFor(20);
    }
    // The tip that the shell was told last.
    std::string ToldTip() { return told_.LastTold().szTip; }

    NotifyIconRecorder told_;
};
