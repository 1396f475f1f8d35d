// A storm of arrivals and departures in a seeded random order, with other
// programs changing the devices in between: the program neither crashes nor
// hangs, never holds two handles on one device, and at the end every lock
// holds its own device and the saved file holds every lock once.
#include <gtest/gtest.h>

#include <windows.h>
#include <stdlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/device_lock.h"
#include "tests/support/running_kestrune.h"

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
const Device DEVICES[] = {
    {"Desk Microphone", false, 0, false},  {"USB Headset Mic", true, 40, true},
    {"Line In", false, 0, false},          {"Webcam Mic", true, 70, false},
    {"Bluetooth Headset", true, 55, true},
};
const int DEVICE_TOTAL = sizeof DEVICES / sizeof DEVICES[0];
const int LOCK_TOTAL = 3;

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

bool HoldsItsDevice(const std::vector<const Device*>& connected, const Device& device) {
    int index = IndexOf(connected, device);
    return index >= 0 &&
           SimGetVolume(index) == static_cast<DWORD>(PercentToLevel(device.percent)) &&
           (SimGetMute(index) != 0) == device.muted;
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
    std::string directory = MakeInstallDir();
    ASSERT_TRUE(WriteFileBytes(directory + "\\config.ini", ConfigText(locks)));

    KestruneProcess kestrune;
    std::vector<SeenBox> boxes;
    HWND window = StartAndAnswerBoxes(kestrune, directory, 1, LOCK_TOTAL, &boxes);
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
            ASSERT_EQ(SimInsertDevice(at, device.name), at);
            // A device connects with whatever level the system gives it.
            SimSetVolume(at, static_cast<DWORD>(rng.Between(0, 65535)));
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

    // Everything back: every lock holds its own device again, and the
    // devices without a lock keep what the system gave them.
    for (const Device& device : DEVICES) {
        if (IndexOf(connected, device) >= 0)
            continue;
        int at = rng.Between(0, static_cast<int>(connected.size()));
        ASSERT_EQ(SimInsertDevice(at, device.name), at);
        SimSetVolume(at, 1234);
        connected.insert(connected.begin() + at, &device);
    }
    SimAnnounceDeviceChange();
    for (const Device& device : DEVICES) {
        if (!device.locked)
            continue;
        // A level the system set without a notice, after the lock's own
        // write, stays until something reports a change: so one is made.
        EXPECT_TRUE(WaitUntil(
            [&] {
                SimDeviceInfo info = {};
                return SimGetDevice(IndexOf(connected, device), &info) == 0 &&
                       info.openHandles == 1;
            },
            SETTLE_TIMEOUT_MS))
            << device.name << " is not open";
        OutsideProgram other(SIM_LINE_ID);
        other.SetVolume(IndexOf(connected, device), 100);
        EXPECT_TRUE(WaitUntil([&] { return HoldsItsDevice(connected, device); }, SETTLE_TIMEOUT_MS))
            << device.name << " is not held";
    }
    for (const Device& device : DEVICES) {
        SimDeviceInfo info = {};
        ASSERT_EQ(SimGetDevice(IndexOf(connected, device), &info), 0);
        EXPECT_EQ(info.openHandles, device.locked ? 1 : 0) << device.name;
    }

    DWORD status = 99;
    ASSERT_TRUE(kestrune.CloseAndWait(window, &status));
    EXPECT_EQ(status, 0u);
    std::vector<SavedLock> saved = ReadSavedLocks(directory + "\\config.ini");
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
    RemoveInstallDir(directory);
}
