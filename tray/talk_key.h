// Push to talk: while the talk key is held down, the mute-locked devices
// that are held muted are held unmuted, and held muted again once it is
// released. The press comes as the key's WM_HOTKEY; the release is seen by
// reading the key's state at the mute poll's pace while it is down (no
// keyboard hook), and nothing is read while it is up.
#pragma once

#include <windows.h>

// What the talk key does to the held mute.
enum TalkAction {
    TALK_KEEP,       // nothing
    TALK_UNMUTE,     // pressed while every mute lock is held muted
    TALK_MUTE_AGAIN, // released while they are still held unmuted
    TALK_END,        // released, and something else muted them meanwhile
};
// The action for the key down or up, whether it is talking now (it unmuted
// the devices and has not seen the release yet), and whether the mute locks
// are held muted now (there is one, and every one is held muted). Held down
// while the devices are held unmuted, the key does nothing.
TalkAction DecideTalk(bool keyDown, bool talking, bool heldMuted);

// WM_HOTKEY of the talk key. Whether the held mute changed.
bool OnTalkKeyDown();
// At each mute poll: while talking, whether the key is still down; once it
// is up, the devices are held muted again. Whether the held mute changed.
bool PollTalkKey();
