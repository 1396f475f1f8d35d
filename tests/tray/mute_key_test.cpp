// The mute key's rules and registration: which devices a press mutes or
// unmutes, the modifiers its registration asks for, and which failure is told
// how, by the rule alone and by the real registration.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <iterator>
#include <string>
#include <vector>

#include "config/program_settings.h"
#include "core/device_lock.h"
#include "core/process_handles.h"
#include "tests/support/captured_output.h"
#include "tests/support/lock_record.h"
#include "tray/mute_key.h"

namespace {

// Each case goes through both functions, so the yes or no and the printed line have to agree on
// the same error code. Code 0 still counts as a failure with its number.
TEST(MuteKeyRules, OnlyAKeyAnotherProgramHoldsIsToldAsInUseAnyOtherFailureByItsError) {
    struct Case {
        const char* keyName;
        DWORD error;
        bool taken;
        const char* line;
    } cases[] = {
        {"Mute hotkey", ERROR_HOTKEY_ALREADY_REGISTERED, true,
         "Mute hotkey in use by another program"},
        {"Mute hotkey", ERROR_INVALID_WINDOW_HANDLE, false,
         "Mute hotkey not registered: error 1400"},
        {"Mute hotkey", ERROR_WINDOW_OF_OTHER_THREAD, false,
         "Mute hotkey not registered: error 1408"},
        {"Mute hotkey", ERROR_INVALID_PARAMETER, false, "Mute hotkey not registered: error 87"},
        {"Mute hotkey", 0, false, "Mute hotkey not registered: error 0"},
        // Any key of the program, by its own name.
        {"Talk key", ERROR_HOTKEY_ALREADY_REGISTERED, true, "Talk key in use by another program"},
        {"Talk key", 4294967295u, false, "Talk key not registered: error 4294967295"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HotkeyTakenByAnother(c.error), c.taken) << c.error;
        // The longest number a DWORD can print, 4294967295, is among the cases; it has to fit here
        // and come out unsigned, not as -1.
        char line[HOTKEY_FAILURE_LINE_SIZE];
        FormatHotkeyFailure(c.keyName, c.error, line);
        EXPECT_STREQ(line, c.line);
    }
}

TEST(MuteKeyRegistration, OnAWindowThatIsGoneItSaysSoAndNotThatTheKeyIsInUse) {
    // Only the first value, the mute hotkey, is set. The rest is false or zero, so the output
    // compared below holds a single line.
    programSettings = {DEFAULT_MUTE_HOTKEY, false, false, false, false, false, 0, false};
    // A window made and destroyed at once leaves a handle that no longer names a window, which
    // Windows answers with error 1400.
    HWND gone =
        CreateWindowExA(0, "Static", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_NE(gone, nullptr);
    ASSERT_TRUE(DestroyWindow(gone));
    HWND kept = mainWindow;
    mainWindow = gone;
    CapturedOutput output;
    RegisterMuteKeys();
    // Put back before the first check, since mainWindow is shared with the other tests in the
    // process.
    mainWindow = kept;
    EXPECT_EQ(output.Text(), "Mute hotkey not registered: error 1400\r\n");
    EXPECT_FALSE(MuteHotkeyInUse());
    // Nothing holds the key.
    EXPECT_TRUE(RegisterHotKey(nullptr, 9, MOD_CONTROL | MOD_ALT | MOD_SHIFT, 'M'));
    // Registered without a window, the key belongs to this thread and would stay taken for later
    // tests.
    UnregisterHotKey(nullptr, 9);
}

TEST(MuteKey, MutesAllWhenAnyIsHeldUnmutedElseUnmutesAll) {
    DeviceLock none = LockRecord("a", LOCK_VOLUME, 0, 0);
    // It is held unmuted, so if it counted, {muted, closed} would give true.
    DeviceLock closed = LockRecord("b", LOCK_MUTE, 0, 0);
    closed.flags &= ~LOCK_ACTIVE; // a closed tab keeps its flags
    DeviceLock muted = LockRecord("c", LOCK_MUTE, 0, LOCKED_MUTED);
    DeviceLock unmuted = LockRecord("d", LOCK_MUTE, 0, 0);
    // Differs from the one above only in the last argument, and still counts: with a muted lock
    // beside it the key mutes.
    DeviceLock waitingUnmuted = LockRecord("e", LOCK_MUTE, 0, 0, false);
    struct Case {
        std::vector<DeviceLock> table;
        bool mutes;
    } cases[] = {
        {{}, false},
        {{none, closed}, false},
        {{none, muted}, false},
        {{muted, unmuted}, true},
        {{muted, closed}, false},
        {{muted, waitingUnmuted}, true},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        // For the empty table data() may be null, so the count of 0 must keep it from being read.
        int count = static_cast<int>(c.table.size());
        EXPECT_EQ(MuteKeyMutes(c.table.data(), count), c.mutes) << i;
    }
}

// The two sets of bits differ: HOTKEYF_SHIFT is 1, as MOD_ALT is, and HOTKEYF_EXT is 8, as MOD_WIN
// is. Flags copied over unchanged would ask for the wrong keys.
TEST(MuteKey, HotkeyFlagsBecomeRegistrationModifiers) {
    EXPECT_EQ(HotkeyModifiers(0), static_cast<UINT>(MOD_NOREPEAT));
    EXPECT_EQ(HotkeyModifiers(HOTKEYF_CONTROL | HOTKEYF_ALT | HOTKEYF_SHIFT | HOTKEYF_EXT),
              static_cast<UINT>(MOD_NOREPEAT | MOD_CONTROL | MOD_ALT | MOD_SHIFT));
    // Shift alone shows a swap with Alt, which the case with all three would let through.
    EXPECT_EQ(HotkeyModifiers(HOTKEYF_SHIFT), static_cast<UINT>(MOD_NOREPEAT | MOD_SHIFT));
}

} // namespace
