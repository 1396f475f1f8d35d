// A storm of arrivals and departures in a seeded random order, with other
// programs changing the devices in between: the program neither crashes nor
// hangs, never holds two handles on one device (two of the devices share a
// name), and right after the last arrival every lock holds its own device,
// and the saved file holds every lock once.
#include <gtest/gtest.h>

#include <windows.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/device_lock.h"
#include "tests/support/running_kestrune.h"
#include "tests/support/sim_devices.h"

namespace {

const unsigned long long SEED = 2112;
const int STORM_STEPS = 300;
// Some changes come in bursts, faster than the program's settle; others
// give it time to look.
const int PAUSES_MS[] = {0, 0, 0, 20, 250};
const int SETTLE_TIMEOUT_MS = 15000;
const int ANSWER_TIMEOUT_MS = 5000;

struct Device {
    const char* name;
    bool locked;
    int percent;
    bool muted;
};
// The last one is not connected at the start: its lock waits.
// Two microphones of one model: the file can hold one lock for that name,
// which the first of them gets; it holds either of the two, never both.
const Device DEVICES[] = {
    {"Desk Microphone", false, 0, false},  {"Twin Mic", true, 35, false},
    {"USB Headset Mic", true, 40, true},   {"Line In", false, 0, false},
    {"Twin Mic", false, 0, false},         {"Webcam Mic", true, 70, false},
    {"Bluetooth Headset", true, 55, true},
};
const int DEVICE_TOTAL = sizeof DEVICES / sizeof DEVICES[0];
const int LOCK_TOTAL = 4;
// What a device is given when it arrives at the end, and keeps without a lock.
const DWORD ARRIVAL_LEVEL = 1234;

// Where each device stands in the simulated mixer now; -1 when unplugged.
int IndexOf(const std::vector<const Device*>& connected, const Device& device) {
    for (size_t i = 0; i < connected.size(); ++i)
        if (connected[i] == &device)
            return static_cast<int>(i);
    return -1;
}

bool Answers(HWND window) {
    DWORD_PTR answer = 0;
    return SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, ANSWER_TIMEOUT_MS,
                               &answer) != 0;
}

bool Untouched(int index) {
    SimDeviceInfo info = {};
    return SimGetDevice(index, &info) == 0 && info.openHandles == 0 && info.volume == ARRIVAL_LEVEL;
}

// Every lock holds one device of its name with one handle, and every other
// device is left as it arrived. The twins are interchangeable: the lock of
// that name may hold either of them, and the other is not open.
bool EveryLockHoldsItsDevice(const std::vector<const Device*>& connected, std::string* why) {
    for (const Device& device : DEVICES) {
        if (!device.locked && strcmp(device.name, "Twin Mic") != 0) {
            if (!Untouched(IndexOf(connected, device))) {
                *why = std::string(device.name) + " was touched";
                return false;
            }
            continue;
        }
        if (!device.locked)
            continue;
        int held = 0, unopened = 0;
        for (size_t i = 0; i < connected.size(); ++i) {
            if (strcmp(connected[i]->name, device.name) != 0)
                continue;
            int index = static_cast<int>(i);
            held += OpenHandles(index) == 1 && HeldAt(index, device.percent, device.muted);
            unopened += OpenHandles(index) == 0;
        }
        int same = strcmp(device.name, "Twin Mic") == 0 ? 2 : 1;
        if (held != 1 || held + unopened != same) {
            *why = std::string(device.name) + " is not held as its lock says";
            return false;
        }
    }
    return true;
}

int MostHandlesOnOneDevice() {
    int most = 0;
    for (int i = 0; i < SimDeviceCount(); ++i) {
        SimDeviceInfo info = {};
        if (SimGetDevice(i, &info) == 0)
            most = std::max(most, info.openHandles);
    }
    return most;
}

} // namespace

TEST(DeviceStorm, LocksSurviveAStormOfArrivalsAndDepartures) {
    const char* seedText = getenv("KESTRUNE_STORM_SEED");
    Rng rng{seedText && *seedText ? strtoull(seedText, nullptr, 0) : SEED};
    SCOPED_TRACE("KESTRUNE_STORM_SEED=" + std::to_string(rng.state) + " reproduces it");

    SimReset();
    std::vector<const Device*> connected;
    for (int i = 0; i + 1 < DEVICE_TOTAL; ++i) {
        SimAddDevice(DEVICES[i].name);
        connected.push_back(&DEVICES[i]);
    }
    std::vector<LockSettings> locks;
    for (const Device& device : DEVICES)
        if (device.locked)
            locks.push_back({device.name, true, device.percent, true, device.muted});
    InstallDir install;
    ASSERT_TRUE(WriteFileBytes(install.File("config.ini"), ConfigText(locks)));

    KestruneProcess kestrune;
    std::vector<SeenBox> boxes;
    HWND window = StartAndAnswerBoxes(kestrune, install.Path(), 1, LOCK_TOTAL, &boxes);
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Previously configured device not found!\r\n\"Bluetooth Headset\"");

    int arrivals = 0, departures = 0, changes = 0;
    for (int step = 0; step < STORM_STEPS; ++step) {
        const Device& device = DEVICES[rng.Below(DEVICE_TOTAL)];
        int index = IndexOf(connected, device);
        if (index >= 0) {
            ASSERT_EQ(SimRemoveDevice(index), 0);
            connected.erase(connected.begin() + index);
            ++departures;
        } else {
            int at = rng.Between(0, static_cast<int>(connected.size()));
            // A device connects with whatever level the system gives it.
            DWORD level = static_cast<DWORD>(rng.Between(0, 65535));
            ASSERT_EQ(SimInsertDeviceWithVolume(at, device.name, level), at);
            connected.insert(connected.begin() + at, &device);
            ++arrivals;
        }
        SimAnnounceDeviceChange();
        if (!connected.empty() && rng.Chance(40)) {
            OutsideProgram other(SIM_LINE_ID);
            int target = rng.Below(static_cast<int>(connected.size()));
            if (rng.Chance(50))
                other.SetVolume(target, static_cast<DWORD>(rng.Between(0, 65535)));
            else
                other.SetMute(target, static_cast<DWORD>(rng.Below(2)));
            ++changes;
        }
        Sleep(static_cast<DWORD>(rng.Pick(PAUSES_MS)));
        ASSERT_LE(MostHandlesOnOneDevice(), 1) << "step " << step;
        if (step % 25 == 0) {
            ASSERT_TRUE(Answers(window)) << "no answer at step " << step;
        }
    }
    printf("%d arrivals, %d departures, %d outside changes\n", arrivals, departures, changes);

    // Everything back, each device at a level the system gives it as it
    // arrives (set with the arrival, so that no look can come in between):
    // right after the last arrival every lock holds its own device again,
    // without anything else happening, and the others keep their level.
    for (const Device& device : DEVICES) {
        if (IndexOf(connected, device) >= 0)
            continue;
        int at = rng.Between(0, static_cast<int>(connected.size()));
        ASSERT_EQ(SimInsertDeviceWithVolume(at, device.name, ARRIVAL_LEVEL), at);
        connected.insert(connected.begin() + at, &device);
    }
    for (size_t i = 0; i < connected.size(); ++i)
        if (!connected[i]->locked && SimGetVolume(static_cast<int>(i)) != ARRIVAL_LEVEL)
            SimSetVolume(static_cast<int>(i), ARRIVAL_LEVEL);
    SimAnnounceDeviceChange();
    std::string why;
    EXPECT_TRUE(
        WaitUntil([&] { return EveryLockHoldsItsDevice(connected, &why); }, SETTLE_TIMEOUT_MS))
        << why;
    EXPECT_EQ(SimOrphanHandles(), 0) << "a handle on a device that went is still open";

    DWORD status = 99;
    ASSERT_TRUE(kestrune.CloseAndWait(window, &status));
    EXPECT_EQ(status, 0u);
    std::vector<SavedLock> saved = ReadSavedLocks(install.File("config.ini"));
    ASSERT_EQ(saved.size(), static_cast<size_t>(LOCK_TOTAL));
    for (const Device& device : DEVICES) {
        if (!device.locked)
            continue;
        int found = 0;
        for (const SavedLock& lock : saved) {
            if (lock.deviceName != device.name)
                continue;
            ++found;
            EXPECT_EQ(lock.volume, std::to_string(device.percent)) << device.name;
            EXPECT_EQ(lock.mute, device.muted ? "true" : "false") << device.name;
        }
        EXPECT_EQ(found, 1) << device.name;
    }
}
