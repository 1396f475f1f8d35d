/*
 * Helpers that drive a running Kestrune from a test and observe the result. They build its
 * configuration text and read the saved one back, change mixer levels as a separate client, answer
 * its message boxes, and query its tabs, output and exit. What the program did to the mixers comes
 * from the simulator's event log: LogSince drains it from a sequence number the caller holds, and
 * KestruneMixers picks out one process's opens. Waits on the program carry time limits, so a hang
 * shows up as a null or false result.
 */
#include "tests/robustness/robustness_support.h"

#include <commctrl.h>

#include "core/controls.h"
#include "tests/support/message_boxes.h"

namespace {

const int START_TIMEOUT_MS = 20000;
const int BOX_BUDGET_MS = 120000;
const int EXPECTED_BOX_WAIT_MS = 15000;
const int EXIT_TIMEOUT_MS = 15000;

const char* BoolText(bool value) {
    return value ? "true" : "false";
}

} // namespace

std::string ConfigWithLocks(const std::vector<LockSettings>& locks) {
    // The count must match the sections that follow, which are numbered from 1: two locks give
    // configuredLocks=2, [Lock 1] and [Lock 2]. ReadSavedLocks expects the same layout.
    std::string text = "[default]\r\nconfiguredLocks=" + std::to_string(locks.size()) + "\r\n";
    int number = 1;
    for (const LockSettings& lock : locks) {
        text += "[Lock " + std::to_string(number++) + "]\r\n";
        text += "deviceName=" + lock.deviceName + "\r\n";
        // The std::string makes this a concatenation; two plain char pointers cannot be added.
        text += std::string("volEnabled=") + BoolText(lock.volEnabled) + "\r\n";
        text += "volume=" + std::to_string(lock.volume) + "\r\n";
        text += std::string("muteEnabled=") + BoolText(lock.muteEnabled) + "\r\n";
        text += std::string("mute=") + BoolText(lock.mute) + "\r\n";
    }
    return text;
}

OutsideProgram::~OutsideProgram() {
    for (HMIXER handle : handles_)
        if (handle)
            mixerClose(handle);
}

MMRESULT OutsideProgram::SetVolume(int device, DWORD level) {
    return Set(device, MIXERCONTROL_CONTROLTYPE_VOLUME, level);
}

MMRESULT OutsideProgram::SetMute(int device, DWORD value) {
    return Set(device, MIXERCONTROL_CONTROLTYPE_MUTE, value);
}

// Opens the device on first use, looks up the control's id by its type, then writes the value. The
// first step that fails ends the call, and its error code is returned.
MMRESULT OutsideProgram::Set(int device, DWORD controlType, DWORD value) {
    if (device < 0 || device >= SIM_MAX_DEVICES)
        return MMSYSERR_BADDEVICEID;
    // The handle stays open: a program that changes levels often keeps it.
    if (!handles_[device]) {
        MMRESULT opened =
            mixerOpen(&handles_[device], static_cast<UINT>(device), 0, 0, MIXER_OBJECTF_WAVEIN);
        if (opened != MMSYSERR_NOERROR) {
            // A null slot makes the next call try the open again and keeps the destructor from
            // closing a handle that was never opened.
            handles_[device] = nullptr;
            return opened;
        }
    }
    MIXERCONTROLA control = {};
    control.cbStruct = sizeof control;
    MIXERLINECONTROLSA query = {};
    query.cbStruct = sizeof query;
    query.dwLineID = SIM_LINE_ID;
    query.dwControlType = controlType;
    query.cControls = 1;
    // This is the size of one MIXERCONTROLA, not of the array. The lookup fills control through
    // pamxctrl, and its dwControlID is what the write below needs.
    query.cbmxctrl = sizeof control;
    query.pamxctrl = &control;
    HMIXEROBJ object = reinterpret_cast<HMIXEROBJ>(handles_[device]);
    MMRESULT found = mixerGetLineControlsA(object, &query,
                                           MIXER_OBJECTF_HMIXER | MIXER_GETLINECONTROLSF_ONEBYTYPE);
    if (found != MMSYSERR_NOERROR)
        return found;
    MIXERCONTROLDETAILS_UNSIGNED detail = {value};
    MIXERCONTROLDETAILS details = {};
    details.cbStruct = sizeof details;
    details.dwControlID = control.dwControlID;
    // One channel means a single value applied to the whole line, however many channels it has.
    details.cChannels = 1;
    details.cbDetails = sizeof detail;
    details.paDetails = &detail;
    return mixerSetControlDetails(object, &details,
                                  MIXER_OBJECTF_HMIXER | MIXER_SETCONTROLDETAILSF_VALUE);
}

std::vector<SimEvent> LogSince(unsigned long long* sequence, bool* lost) {
    std::vector<SimEvent> events;
    if (lost)
        *lost = false;
    SimEvent event;
    unsigned long long asked = *sequence;
    while (SimLogNext(sequence, &event)) {
        // asked is the number wanted before the call. If 5 was wanted and the event is numbered 8,
        // then 5 to 7 are no longer in the log and the caller is told of the gap.
        if (event.sequence > asked && lost)
            *lost = true;
        events.push_back(event);
        asked = *sequence;
    }
    return events;
}

// Returns null if the program does not start or show its window. Otherwise the window is returned
// even when fewer or more boxes came than expected, so callers compare the size of boxes
// themselves.
HWND StartAndAnswerBoxes(KestruneProcess& kestrune, const std::string& directory,
                         size_t expectedBoxes, int quietMs, std::vector<SeenBox>* boxes) {
    if (!kestrune.Start(directory))
        return nullptr;
    HWND window = kestrune.WaitForMainWindow(START_TIMEOUT_MS);
    if (!window)
        return nullptr;
    // The configuration's boxes come after the window is shown, one at a
    // time; under Wine a box with a long unbroken name can take seconds to
    // appear, so a box that is expected is waited for longer than a quiet spell.
    DWORD start = GetTickCount();
    size_t answered = 0;
    while (GetTickCount() - start < static_cast<DWORD>(BOX_BUDGET_MS)) {
        // With two expected boxes and quietMs 500, the first two waits last up to 15000 ms each
        // and later ones 500 ms. The first wait that finds nothing ends the loop.
        HWND box = WaitForMessageBox(kestrune.Id(),
                                     answered < expectedBoxes ? EXPECTED_BOX_WAIT_MS : quietMs);
        if (!box)
            break;
        SeenBox seen = AnswerMessageBox(box);
        ++answered;
        if (boxes)
            boxes->push_back(seen);
        // Wait for the answered box to go before looking for the next one.
        for (int i = 0; i < 100 && IsWindow(box); ++i)
            Sleep(20);
    }
    return window;
}

// Collects the lParam of each tab, in tab order. On false, devices may hold the tabs read before
// the failure.
bool ReadTabDevices(DWORD processId, HWND mainWindow, std::vector<LPARAM>* devices) {
    devices->clear();
    HWND tabs = GetDlgItem(mainWindow, IDC_TABS);
    if (!tabs)
        return false;
    DWORD_PTR count = 0;
    // The count comes back as the message result, so no shared memory is needed yet. The timeout
    // keeps a hung program from blocking the test.
    if (!SendMessageTimeoutA(tabs, TCM_GETITEMCOUNT, 0, 0, SMTO_ABORTIFHUNG, 5000, &count))
        return false;
    HANDLE process =
        OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, processId);
    if (!process)
        return false;
    // TCM_GETITEMA carries a pointer: the record must live in the other process.
    void* remote = VirtualAllocEx(process, nullptr, sizeof(TCITEMA), MEM_COMMIT, PAGE_READWRITE);
    bool ok = remote != nullptr;
    for (DWORD_PTR i = 0; ok && i < count; ++i) {
        // Written afresh for each tab because the control puts its reply into the same remote
        // record. Asking for TCIF_PARAM alone avoids a text buffer, which would also have to live
        // in the other process.
        TCITEMA item = {};
        item.mask = TCIF_PARAM;
        SIZE_T moved = 0;
        DWORD_PTR answer = 0;
        // A zero answer means the control had no such item, for instance because a tab went away
        // after the count was taken.
        ok = WriteProcessMemory(process, remote, &item, sizeof item, &moved) &&
             SendMessageTimeoutA(tabs, TCM_GETITEMA, i, reinterpret_cast<LPARAM>(remote),
                                 SMTO_ABORTIFHUNG, 5000, &answer) &&
             answer && ReadProcessMemory(process, remote, &item, sizeof item, &moved);
        if (ok)
            devices->push_back(item.lParam);
    }
    if (remote)
        VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    CloseHandle(process);
    return ok;
}

bool WaitFor(const std::function<bool()>& done, int timeoutMs) {
    DWORD start = GetTickCount();
    while (!done()) {
        // The condition is asked once more at the deadline, since it may have come true after the
        // last check.
        if (GetTickCount() - start >= static_cast<DWORD>(timeoutMs))
            return done();
        Sleep(1);
    }
    return true;
}

void KestruneMixers(DWORD processId, HMIXER mixers[SIM_MAX_DEVICES]) {
    for (int i = 0; i < SIM_MAX_DEVICES; ++i)
        mixers[i] = nullptr;
    unsigned long long sequence = 0;
    // Later opens overwrite earlier ones, so each slot ends up with the device's latest successful
    // open in the log, or null if there was none. Closes are not considered.
    for (const SimEvent& event : LogSince(&sequence))
        if (event.processId == processId && event.call == SIM_CALL_OPEN &&
            event.result == MMSYSERR_NOERROR && event.device >= 0 && event.device < SIM_MAX_DEVICES)
            mixers[event.device] = reinterpret_cast<HMIXER>(static_cast<UINT_PTR>(event.handle));
}

bool CloseAndWait(KestruneProcess& kestrune, HWND window, DWORD* status) {
    // Posting returns at once, so the time the program spends closing counts against the exit
    // timeout instead of blocking here.
    PostMessageA(window, WM_CLOSE, 0, 0);
    return kestrune.WaitForExit(EXIT_TIMEOUT_MS, status);
}

std::vector<std::string> OutputLines(const std::string& output) {
    std::vector<std::string> lines;
    size_t from = 0;
    for (size_t end; (end = output.find("\r\n", from)) != std::string::npos; from = end + 2)
        lines.push_back(output.substr(from, end - from));
    // Keeps a last line that has no line end. "a\r\n\r\nb" gives "a", "" and "b", while "a\r\n"
    // gives only "a".
    if (from < output.size())
        lines.push_back(output.substr(from));
    return lines;
}

std::vector<SavedLock> ReadSavedLocks(const std::string& path) {
    std::vector<SavedLock> locks;
    // A missing file or key yields the default -1, which the cast restores from the unsigned
    // result; the loop then does not run and the list is empty.
    int count =
        static_cast<int>(GetPrivateProfileIntA("default", "configuredLocks", -1, path.c_str()));
    for (int n = 1; n <= count && n <= SIM_MAX_DEVICES; ++n) {
        std::string section = "Lock " + std::to_string(n);
        auto read = [&](const char* key) {
            char value[300] = "";
            // The marker lets a test tell an absent key from one saved with an empty value.
            GetPrivateProfileStringA(section.c_str(), key, "<missing>", value, sizeof value,
                                     path.c_str());
            return std::string(value);
        };
        locks.push_back({read("deviceName"), read("volEnabled"), read("volume"),
                         read("muteEnabled"), read("mute")});
    }
    return locks;
}
