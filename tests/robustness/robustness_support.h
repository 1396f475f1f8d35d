// Shared by the robustness tests: the simulated devices seen as "another
// program", the mixer's event log, and a running Kestrune seen from outside.
#pragma once

#include <windows.h>
#include <mmsystem.h>

#include <stdint.h>

#include <functional>
#include <string>
#include <vector>

#include "sim/sim_mixer.h"
#include "tests/process/kestrune_process.h"
#include "tests/support/config_text.h"
#include "tests/support/message_boxes.h"
#include "tests/support/sim_log.h"

// A small fast generator of the random cases (splitmix64): the same seed
// gives the same cases on every run.
struct Rng {
    uint64_t state;
    uint64_t Next() {
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    int Below(int n) { return static_cast<int>(Next() % static_cast<uint64_t>(n)); }
    bool Chance(int percent) { return Below(100) < percent; }
    template <typename T, size_t N> const T& Pick(const T (&items)[N]) { return items[Below(N)]; }
};

// Sets device controls through the mixer calls, as any other program would:
// logged, and notifying every handle open on the device.
class OutsideProgram {
  public:
    OutsideProgram() = default;
    ~OutsideProgram();
    OutsideProgram(const OutsideProgram&) = delete;
    OutsideProgram& operator=(const OutsideProgram&) = delete;

    MMRESULT SetVolume(int device, DWORD level);
    MMRESULT SetMute(int device, DWORD value);

  private:
    MMRESULT Set(int device, DWORD controlType, DWORD value);
    HMIXER handles_[SIM_MAX_DEVICES] = {};
};

// Starts Kestrune in directory and answers the message boxes that its start
// shows: the expected number however slowly they come, then any further ones
// until it has loaded its configuration and shows lockTabs lock tabs.
// Returns its main window (null if it never showed one) and the boxes it
// answered, in order.
HWND StartAndAnswerBoxes(KestruneProcess& kestrune, const std::string& directory,
                         size_t expectedBoxes, int lockTabs, std::vector<SeenBox>* boxes = nullptr);

// The item parameters (device indexes) of the tab control of another
// process's main window, in tab order; false when they cannot be read.
bool ReadTabDevices(DWORD processId, HWND mainWindow, std::vector<LPARAM>* devices);

// Kestrune's open mixer handle of each device, from the opens it logged
// (the latest successful one); null where none.
void KestruneMixers(DWORD processId, HMIXER mixers[SIM_MAX_DEVICES]);

// Posts WM_CLOSE and waits for the process to end; false when it did not end
// in time, else *status holds its exit status.
bool CloseAndWait(KestruneProcess& kestrune, HWND window, DWORD* status);

// The lines of a program's output, split at CR LF.
std::vector<std::string> OutputLines(const std::string& output);

// Sections written by SaveConfig: the number of locks and, for lock n (from
// 1), its values as text.
struct SavedLock {
    std::string deviceName, volEnabled, volume, muteEnabled, mute;
};
std::vector<SavedLock> ReadSavedLocks(const std::string& path);
