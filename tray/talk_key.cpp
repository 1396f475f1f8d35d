#include "tray/talk_key.h"

#include "config/program_settings.h"
#include "core/device_lock.h"
#include "tray/mute_key.h"

namespace {

// GetAsyncKeyState's bit for a key that is down now.
const SHORT KEY_IS_DOWN = static_cast<SHORT>(0x8000);

struct {
    bool talking; // the key unmuted the devices and is not seen released yet
} talkKey = {};

// Carries out what DecideTalk gives. Whether the held mute changed.
bool Act(bool keyDown) {
    TalkAction action =
        DecideTalk(keyDown, talkKey.talking, MuteLocksHeldMuted(DeviceLockTable, deviceCount));
    switch (action) {
    case TALK_UNMUTE:
        talkKey.talking = true;
        HoldMuteLocks(false);
        return true;
    case TALK_MUTE_AGAIN:
        talkKey.talking = false;
        HoldMuteLocks(true);
        return true;
    case TALK_END: talkKey.talking = false; return false;
    case TALK_KEEP: break;
    }
    return false;
}

} // namespace

TalkAction DecideTalk(bool keyDown, bool talking, bool heldMuted) {
    if (keyDown)
        return !talking && heldMuted ? TALK_UNMUTE : TALK_KEEP;
    if (!talking)
        return TALK_KEEP;
    return heldMuted ? TALK_END : TALK_MUTE_AGAIN;
}

bool OnTalkKeyDown() {
    return Act(true);
}

bool PollTalkKey() {
    if (!talkKey.talking)
        return false;
    // The key itself: the modifiers may be let go a moment before it.
    bool down = (GetAsyncKeyState(LOBYTE(programSettings.talkHotkey)) & KEY_IS_DOWN) != 0;
    return Act(down);
}
