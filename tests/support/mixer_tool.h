// mixsim.exe, beside the test program, acting as another program that
// changes the devices of the simulated mixer.
#pragma once

#include <windows.h>

#include <string>

// What one run of the tool did.
struct MixerToolRun {
    // Its exit status; FAILED_RUN when it did not start or did not end
    // within the wait, with the reason in err.
    DWORD status;
    DWORD processId;
    std::string out;
    std::string err;
};
const DWORD FAILED_RUN = 0xFFFFFFFF;

// Runs the tool with the arguments (as on its command line) and waits for it.
MixerToolRun RunMixerTool(const std::string& arguments);

// Another program sets a control ("volume" or "mute") of a device: whether
// the tool did it.
bool SetFromOutside(int device, const char* control, int value);

// Starts the tool without waiting: its process handle, for the caller to
// wait on and close, or null when it did not start.
HANDLE StartMixerTool(const std::string& arguments, DWORD* processId);
