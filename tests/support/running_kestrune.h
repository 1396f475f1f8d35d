// Shared by the robustness tests: the simulated devices changed by "another
// program", the mixer's event log, and a running Kestrune seen from outside.
#pragma once

#include <windows.h>
#include <mmsystem.h>

#include <functional>
#include <string>
#include <vector>

#include "sim/sim_mixer.h"
#include "tests/support/config_text.h"
#include "tests/support/kestrune_process.h"
#include "tests/support/message_boxes.h"
#include "tests/support/outside_program.h"
#include "tests/support/rng.h"
#include "tests/support/sim_log.h"

// How long StartAndAnswerBoxes waits, once the main window is there, for the
// load to end.
const int LOAD_BUDGET_MS = 120000;

// Starts Kestrune in directory and answers the message boxes that its start
// shows: the expected number however slowly they come, then any further ones
// until it has loaded its configuration and shows lockTabs lock tabs.
// Returns its main window and the boxes it answered, in order; when the load
// is not seen to end within budgetMs (or there is no window), reports a test
// failure that says why and returns null.
HWND StartAndAnswerBoxes(KestruneProcess& kestrune, const std::string& directory,
                         size_t expectedBoxes, int lockTabs, std::vector<SeenBox>* boxes = nullptr,
                         int budgetMs = LOAD_BUDGET_MS);

// The item parameters (device indexes) of the tab control of another
// process's main window, in tab order; false when they cannot be read.
bool ReadTabDevices(DWORD processId, HWND mainWindow, std::vector<LPARAM>* devices);

// Kestrune's open mixer handle of each device, from the opens it logged
// (the latest successful one); null where none.
void KestruneMixers(DWORD processId, HMIXER mixers[SIM_MAX_DEVICES]);

// The lines of a program's output, split at CR LF.
std::vector<std::string> OutputLines(const std::string& output);

// Sections written by SaveConfig: the number of locks and, for lock n (from
// 1), its values as text.
struct SavedLock {
    std::string deviceName, volEnabled, volume, muteEnabled, mute;
};
std::vector<SavedLock> ReadSavedLocks(const std::string& path);
