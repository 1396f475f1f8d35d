// The simulated devices' state as the tests read it.
#pragma once

#include <windows.h>

// How many mixer handles are open on the device at that index, by any
// process; -1 when there is no such device.
int OpenHandles(int index);

// The level a device reads once a lock holds it at `percent`.
DWORD LevelOf(int percent);

// Whether the device at that index reads as held at `percent`, with its
// mute switch on or off as `muted` says.
bool HeldAt(int index, int percent, bool muted);
