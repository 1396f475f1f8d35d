// Push to talk's decision, for every key state, talk state and held mute;
// what counts as "held muted" for it; and over the real main window, what
// its press and the poll's sight of its release do to the devices and to
// what the tray shows.
#include <gtest/gtest.h>

#include <windows.h>

#include "config/program_settings.h"
#include "core/device_lock.h"
#include "core/process_handles.h"
#include "sim/sim_mixer.h"
#include "tests/support/main_window_fixture.h"
#include "tests/support/tray_calls.h"
#include "ui/controls.h"
#include "ui/mute_key.h"
#include "ui/talk_key.h"
#include "ui/tray_icon.h"

namespace {

TEST(TalkKey, UnmutesOnlyWhatIsHeldMutedAndMutesAgainOnlyWhatItUnmuted) {
    struct Case {
        bool keyDown, talking, heldMuted;
        TalkAction action;
    } cases[] = {
        {true, false, true, TALK_UNMUTE},
        // Held unmuted: the key does nothing, down or up.
        {true, false, false, TALK_KEEP},
        {false, false, false, TALK_KEEP},
        // Still down (a repeat, or a poll while held): nothing more.
        {true, true, false, TALK_KEEP},
        {true, true, true, TALK_KEEP},
        {false, true, false, TALK_MUTE_AGAIN},
        // Muted meanwhile (the mute key, a command): the release has nothing to do.
        {false, true, true, TALK_END},
        {false, false, true, TALK_KEEP},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DecideTalk(c.keyDown, c.talking, c.heldMuted), c.action)
            << "down " << c.keyDown << ", talking " << c.talking << ", held muted " << c.heldMuted;
}

TEST(TalkKey, HeldMutedMeansAMuteLockAndEveryActiveOneHeldMuted) {
    const DWORD MUTE_LOCKED = LOCK_ACTIVE | LOCK_MUTE;
    struct Case {
        DWORD flags[2];
        LONG mute[2];
        bool heldMuted;
    } cases[] = {
        {{MUTE_LOCKED, MUTE_LOCKED}, {LOCKED_MUTED, LOCKED_MUTED}, true},
        {{MUTE_LOCKED, MUTE_LOCKED}, {LOCKED_MUTED, 0}, false},
        // A volume lock, or a lock not active, has no say.
        {{MUTE_LOCKED, LOCK_ACTIVE | LOCK_VOLUME}, {LOCKED_MUTED, 0}, true},
        {{MUTE_LOCKED, LOCK_MUTE}, {LOCKED_MUTED, 0}, true},
        {{LOCK_ACTIVE | LOCK_VOLUME, LOCK_MUTE}, {LOCKED_MUTED, LOCKED_MUTED}, false},
    };
    for (const Case& c : cases) {
        DeviceLock table[2] = {};
        for (int i = 0; i < 2; ++i) {
            table[i].flags = c.flags[i];
            table[i].lockedMute = c.mute[i];
        }
        EXPECT_EQ(MuteLocksHeldMuted(table, 2), c.heldMuted)
            << c.flags[0] << "/" << c.mute[0] << ", " << c.flags[1] << "/" << c.mute[1];
    }
}

// The real main window over two microphones with a mute lock each, held
// muted by the mute key, and a third without one; a talk key that is never
// down, so that the poll that follows a press sees it let go.
class TalkKeyWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        SimReset();
        SimAddDevice("Desk Mic");
        SimAddDevice("Headset");
        SimAddDevice("Line In");
        programSettings = {};
        programSettings.talkHotkey = (HOTKEYF_CONTROL | HOTKEYF_ALT) << 8 | VK_F24;
        ASSERT_NE(StartMainWindow(), nullptr);
        AddTrayIcon();
        for (int device = 0; device < 3; ++device) {
            PostMessageA(mainWindow, WM_ADDLOCK, 0, device);
            RunLoopFor(50);
            if (device < 2)
                SendMessageA(Control(IDC_MUTELOCK), BM_CLICK, 0, 0);
        }
        SendMessageA(mainWindow, WM_HOTKEY, MUTE_HOTKEY_ID, 0);
        ASSERT_TRUE(BothMuted());
        mutedIcon_ = LoadIconA(moduleHandle, MUTED_ICON_NAME);
        ASSERT_NE(mutedIcon_, nullptr);
        ASSERT_EQ(Icon(), mutedIcon_);
    }
    void TearDown() override {
        if (IsWindow(mainWindow)) {
            EXPECT_TRUE(CloseMainWindow());
        }
    }
    static bool BothMuted() { return SimGetMute(0) != 0 && SimGetMute(1) != 0; }
    static bool BothUnmuted() { return SimGetMute(0) == 0 && SimGetMute(1) == 0; }
    static HICON Icon() {
        return reinterpret_cast<HICON>(SendMessageA(mainWindow, WM_GETICON, ICON_BIG, 0));
    }
    static bool Ticked() {
        return (GetMenuState(TrayMenu(), IDM_MUTEHELD, MF_BYCOMMAND) & MF_CHECKED) != 0;
    }

    HICON mutedIcon_ = nullptr;
};

TEST_F(TalkKeyWindow, ThePressUnmutesAndTheReleaseMutesAgainAndTheTrayShowsWhatTheDevicesRead) {
    ASSERT_TRUE(Ticked());
    SendMessageA(mainWindow, WM_HOTKEY, TALK_HOTKEY_ID, 0);
    EXPECT_TRUE(BothUnmuted());
    EXPECT_EQ(DeviceLockTable[0].lockedMute, 0) << "held unmuted, not only written";
    EXPECT_NE(Icon(), mutedIcon_);
    EXPECT_FALSE(Ticked());
    EXPECT_EQ(SimGetMute(2), 0u);

    // The poll reads the key: up.
    RunLoopFor(50);
    EXPECT_TRUE(BothMuted());
    EXPECT_NE(DeviceLockTable[1].lockedMute, 0);
    EXPECT_EQ(Icon(), mutedIcon_);
    EXPECT_TRUE(Ticked());
    EXPECT_EQ(SimGetMute(2), 0u);
    EXPECT_EQ(DeviceLockTable[2].flags & LOCK_MUTE, 0u);
}

TEST_F(TalkKeyWindow, HeldUnmutedThePressDoesNothingAndNoLaterPollMutes) {
    SendMessageA(mainWindow, WM_HOTKEY, MUTE_HOTKEY_ID, 0);
    ASSERT_TRUE(BothUnmuted());
    SendMessageA(mainWindow, WM_HOTKEY, TALK_HOTKEY_ID, 0);
    RunLoopFor(50);
    EXPECT_TRUE(BothUnmuted());
    EXPECT_FALSE(Ticked());
}

} // namespace
