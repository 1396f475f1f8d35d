// Holding the locked devices' volume and mute switch.
#pragma once

#include <windows.h>

// Starts the lock of a device whose tab has just been added: opens its mixer,
// marks it active and applies the held volume.
void ActivateLock(int device);

// MM_MIXM_CONTROL_CHANGE on the main window. False when no lock holds the
// mixer handle: the message is then answered 0 without default processing.
bool OnMixerControlChange(HMIXER mixer, DWORD controlId);

// One pass over the active locks; the main loop runs it after every drain of
// the message queue.
void PollMuteLocks();
