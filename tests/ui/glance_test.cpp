// The mute key's rules: which devices a press mutes or unmutes, and the
// modifiers its registration asks for.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <iterator>
#include <vector>

#include "core/device_lock.h"
#include "tests/support/lock_record.h"
#include "ui/mute_key.h"

namespace {

TEST(MuteKey, MutesAllWhenAnyIsHeldUnmutedElseUnmutesAll) {
    DeviceLock none = LockRecord("a", LOCK_VOLUME, 0, 0);
    DeviceLock closed = LockRecord("b", LOCK_MUTE, 0, 0);
    closed.flags &= ~LOCK_ACTIVE; // a closed tab keeps its flags
    DeviceLock muted = LockRecord("c", LOCK_MUTE, 0, LOCKED_MUTED);
    DeviceLock unmuted = LockRecord("d", LOCK_MUTE, 0, 0);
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
        int count = static_cast<int>(c.table.size());
        EXPECT_EQ(MuteKeyMutes(c.table.data(), count), c.mutes) << i;
    }
}

TEST(MuteKey, HotkeyFlagsBecomeRegistrationModifiers) {
    EXPECT_EQ(HotkeyModifiers(0), static_cast<UINT>(MOD_NOREPEAT));
    EXPECT_EQ(HotkeyModifiers(HOTKEYF_CONTROL | HOTKEYF_ALT | HOTKEYF_SHIFT | HOTKEYF_EXT),
              static_cast<UINT>(MOD_NOREPEAT | MOD_CONTROL | MOD_ALT | MOD_SHIFT));
    EXPECT_EQ(HotkeyModifiers(HOTKEYF_SHIFT), static_cast<UINT>(MOD_NOREPEAT | MOD_SHIFT));
}

} // namespace
