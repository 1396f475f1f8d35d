// The simulated devices' state as the tests read it.
#pragma once

// How many mixer handles are open on the device at that index, by any
// process; -1 when there is no such device.
int OpenHandles(int index);
