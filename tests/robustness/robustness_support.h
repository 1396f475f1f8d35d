// Shared by the robustness tests: the simulated devices seen as "another
// program", the mixer's event log, and a running Kestrune seen from outside.
#pragma once

#include <windows.h>
#include <mmsystem.h>

#include <functional>
#include <string>
#include <vector>

#include "sim/sim_mixer.h"
#include "tests/process/kestrune_process.h"
#include "tests/support/message_boxes.h"

// One lock section of a config.ini that the tests write.
struct LockSettings {
    std::string deviceName;
    bool volEnabled;
    int volume; // percent
    bool muteEnabled;
    bool mute;
};

// A well-formed config.ini holding the given locks as sections 1 to N.
std::string ConfigWithLocks(const std::vector<LockSettings>& locks);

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

// Every event logged from *sequence on; moves *sequence past them. *lost is
// set when the ring had already overwritten some of them.
std::vector<SimEvent> LogSince(unsigned long long* sequence, bool* lost = nullptr);

// Starts Kestrune in directory and answers the message boxes that its start
// shows: the expected number however slowly they come, then any further ones
// until it has been quiet for quietMs. Returns its main window (null if it
// never showed one) and the boxes it answered, in order.
HWND StartAndAnswerBoxes(KestruneProcess& kestrune, const std::string& directory,
                         size_t expectedBoxes, int quietMs, std::vector<SeenBox>* boxes = nullptr);

// The item parameters (device indexes) of the tab control of another
// process's main window, in tab order; false when they cannot be read.
bool ReadTabDevices(DWORD processId, HWND mainWindow, std::vector<LPARAM>* devices);

// Asks done() about every millisecond until it is true or timeoutMs have
// passed; returns its last answer. WaitUntil asks every 20 ms, too coarse
// for the soak, which waits for thousands of restores.
bool WaitFor(const std::function<bool()>& done, int timeoutMs);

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
