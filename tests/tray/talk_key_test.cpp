// Push to talk's decision, for every key state, talk state and held mute;
// what counts as "held muted" for it; and over the real main window, what
// its press and the poll's sight of its release do to the devices and to
// what the tray shows.
#include <gtest/gtest.h>

#include <windows.h>

#include "config/program_settings.h"
#include "core/device_lock.h"
#include "core/process_handles.h"
#include "mixer/lock_enforcement.h"
#include "sim/sim_mixer.h"
#include "tests/support/import_patch.h"
#include "tests/support/main_window_fixture.h"
#include "tests/support/tray_calls.h"
#include "tray/mute_key.h"
#include "tray/talk_key.h"
#include "tray/tray_icon.h"
#include "ui/controls.h"

namespace {

// GetAsyncKeyState as the program calls it, answered by the test: the key
// asked for, how often, and whether it is down.
struct {
    int calls;
    int lastKey;
    bool down;
} keyboard = {};

SHORT WINAPI AnsweredKeyState(int key) {
    ++keyboard.calls;
    keyboard.lastKey = key;
    return keyboard.down ? static_cast<SHORT>(0x8000) : 0;
}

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

TEST_F(TalkKeyWindow, TheKeyIsReadOnlyWhileItIsDownAtThePollsPace) {
    void** slot = FindImportSlot("user32.dll", "GetAsyncKeyState");
    ASSERT_NE(slot, nullptr);
    void* real = *slot;
    WriteSlot(slot, reinterpret_cast<void*>(AnsweredKeyState));
    keyboard = {};
    // Up: the polls that hold the mute locks read no key.
    RunLoopFor(200);
    int whileUp = keyboard.calls;
    keyboard.down = true;
    SendMessageA(mainWindow, WM_HOTKEY, TALK_HOTKEY_ID, 0);
    RunLoopFor(200);
    int whileDown = keyboard.calls;
    bool unmutedWhileDown = BothUnmuted();
    keyboard.down = false;
    RunLoopFor(50);
    int atRelease = keyboard.calls;
    RunLoopFor(200);
    WriteSlot(slot, real);
    EXPECT_EQ(whileUp, 0);
    // About one read a poll, with room for a slow host.
    const int POLLS = 200 / static_cast<int>(MUTE_POLL_PACE_MS);
    EXPECT_GE(whileDown, POLLS / 3);
    EXPECT_LE(whileDown, POLLS + 2);
    EXPECT_EQ(keyboard.lastKey, VK_F24) << "the key itself";
    EXPECT_TRUE(unmutedWhileDown);
    EXPECT_TRUE(BothMuted()) << "let go";
    EXPECT_EQ(keyboard.calls, atRelease) << "read again once it was seen up";
}

} // namespace
