// Push to talk's decision, for every key state, talk state and held mute;
// and what counts as "held muted" for it.
#include <gtest/gtest.h>

#include <windows.h>

#include "core/device_lock.h"
#include "ui/mute_key.h"
#include "ui/talk_key.h"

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

} // namespace
