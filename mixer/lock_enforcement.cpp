#include "mixer/lock_enforcement.h"

// No lock can be activated yet, so no mute switch is held.
void PollMuteLocks() {}
