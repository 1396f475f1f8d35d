#include "tests/support/running_kestrune.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <algorithm>

#include "tests/support/message_boxes.h"
#include "ui/controls.h"

namespace {

const int EXPECTED_BOX_WAIT_MS = 15000;
// How long a look for a further box lasts before the load is asked about again.
const int FURTHER_BOX_WAIT_MS = 100;
const int BOX_GONE_TIMEOUT_MS = 2000;
const int ANSWER_TIMEOUT_MS = 5000;

// The tabs of the main window's strip that belong to a device; -1 when the
// strip cannot be read.
int LockTabCount(DWORD processId, HWND window) {
    std::vector<LPARAM> devices;
    if (!ReadTabDevices(processId, window, &devices))
        return -1;
    return static_cast<int>(
        std::count_if(devices.begin(), devices.end(), [](LPARAM device) { return device >= 0; }));
}

// Whether the program has finished loading its configuration. The load's
// boxes are the only message loops it runs before its main loop, so once its
// thread has answered a message with no box open, shown or still being set
// up, it is in its main loop.
bool PastItsLoad(KestruneProcess& kestrune, HWND window) {
    DWORD_PTR answer = 0;
    return SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_NORMAL, ANSWER_TIMEOUT_MS, &answer) &&
           !HasMessageBox(kestrune.Id());
}

// Starts Kestrune (once more should its process not come to be, see
// KestruneProcess::Start).
bool StartKestrune(KestruneProcess& kestrune, const std::string& directory) {
    if (kestrune.Start(directory))
        return true;
    ADD_FAILURE() << "Kestrune could not be started: error " << GetLastError();
    return false;
}

} // namespace

HWND StartAndAnswerBoxes(KestruneProcess& kestrune, const std::string& directory,
                         size_t expectedBoxes, int lockTabs, std::vector<SeenBox>* boxes,
                         int budgetMs) {
    if (!StartKestrune(kestrune, directory))
        return nullptr;
    HWND window = kestrune.WaitForMainWindow(START_TIMEOUT_MS);
    if (!window) {
        ADD_FAILURE() << "Kestrune showed no main window";
        return nullptr;
    }
    // The configuration's boxes come after the window is shown, one at a
    // time; under Wine a box with a long unbroken name can take seconds to
    // appear, so a box that is expected is waited for long. Then the load is
    // over once it is past its last box and the lock tabs are there: a tab,
    // like an answered box, shows that the load has begun. An expected box
    // that never comes is for the caller to see in the boxes; the load must
    // still be seen to end.
    DWORD start = GetTickCount();
    auto left = [&] { return budgetMs - static_cast<int>(GetTickCount() - start); };
    size_t awaited = expectedBoxes;
    size_t answered = 0;
    for (;;) {
        bool expecting = answered < awaited;
        if (!expecting && LockTabCount(kestrune.Id(), window) == lockTabs &&
            PastItsLoad(kestrune, window))
            return window;
        if (left() <= 0)
            break;
        int wait = std::min(expecting ? EXPECTED_BOX_WAIT_MS : FURTHER_BOX_WAIT_MS, left());
        HWND box = WaitForMessageBox(kestrune.Id(), wait);
        if (!box) {
            if (expecting)
                awaited = answered;
            continue;
        }
        SeenBox seen = AnswerMessageBox(box);
        ++answered;
        if (boxes)
            boxes->push_back(seen);
        // The next box, if any, comes once the answered one has gone.
        WaitUntil([&] { return !IsWindow(box); }, BOX_GONE_TIMEOUT_MS);
    }
    ADD_FAILURE() << "Kestrune's load was not seen to end within " << budgetMs
                  << " ms: " << answered << " of " << expectedBoxes << " boxes answered, "
                  << LockTabCount(kestrune.Id(), window) << " of " << lockTabs << " lock tabs"
                  << (HasMessageBox(kestrune.Id()) ? ", a box still open" : "");
    return nullptr;
}

bool ReadTabDevices(DWORD processId, HWND mainWindow, std::vector<LPARAM>* devices) {
    devices->clear();
    DWORD owner = 0;
    GetWindowThreadProcessId(mainWindow, &owner);
    std::vector<TabReading> read;
    if (owner != processId || !ReadTabs(GetDlgItem(mainWindow, IDC_TABS), &read))
        return false;
    for (const TabReading& tab : read)
        devices->push_back(tab.device);
    return true;
}

void KestruneMixers(DWORD processId, HMIXER mixers[SIM_MAX_DEVICES]) {
    for (int i = 0; i < SIM_MAX_DEVICES; ++i)
        mixers[i] = nullptr;
    for (const SimEvent& event : SimEventsSince(0))
        if (event.processId == processId && event.call == SIM_CALL_OPEN &&
            event.result == MMSYSERR_NOERROR && event.device >= 0 && event.device < SIM_MAX_DEVICES)
            mixers[event.device] = reinterpret_cast<HMIXER>(static_cast<UINT_PTR>(event.handle));
}

std::vector<std::string> OutputLines(const std::string& output) {
    std::vector<std::string> lines;
    size_t from = 0;
    for (size_t end; (end = output.find("\r\n", from)) != std::string::npos; from = end + 2)
        lines.push_back(output.substr(from, end - from));
    if (from < output.size())
        lines.push_back(output.substr(from));
    return lines;
}

std::vector<SavedLock> ReadSavedLocks(const std::string& path) {
    std::vector<SavedLock> locks;
    int count =
        static_cast<int>(GetPrivateProfileIntA("default", "configuredLocks", -1, path.c_str()));
    for (int n = 1; n <= count && n <= SIM_MAX_DEVICES; ++n) {
        std::string section = "Lock " + std::to_string(n);
        auto read = [&](const char* key) {
            char value[300] = "";
            GetPrivateProfileStringA(section.c_str(), key, "<missing>", value, sizeof value,
                                     path.c_str());
            return std::string(value);
        };
        locks.push_back({read("deviceName"), read("volEnabled"), read("volume"),
                         read("muteEnabled"), read("mute")});
    }
    return locks;
}
