// Holding the locked devices' volume and mute switch.
#pragma once

// One pass over the active locks; the main loop runs it after every drain of
// the message queue.
void PollMuteLocks();
