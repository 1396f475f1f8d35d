#include "tests/support/sim_devices.h"

#include "sim/sim_mixer.h"

int OpenHandles(int index) {
    SimDeviceInfo info = {};
    return SimGetDevice(index, &info) == 0 ? info.openHandles : -1;
}
