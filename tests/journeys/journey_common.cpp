/*
 * Helpers for tests that drive the program's windows with real clicks and drags, and run a command
 * line tool beside it. A caller first collects the control handles with FindMainControls, and the
 * click, picker and slider helpers then work from that struct. Adding a lock goes through the last
 * tab, the picker window and its device list, and each step waits for a visible result before the
 * next click. Steps that can fail return null or false, and the picker ones also put a reason in
 * the caller's string.
 */
#include "tests/journeys/journey_common.h"

#include <math.h>

namespace {

// A run that takes longer than this is ended and reported as -1.
const int TOOL_TIMEOUT_MS = 20000;

std::string OwnDirectory() {
    char path[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, path, sizeof path);
    std::string directory = path;
    return directory.substr(0, directory.rfind('\\'));
}

} // namespace

// The formula overshoots at the top: 100 would give 65600 + 33 = 65633, past the 16-bit maximum,
// so 100 is set apart. For 70 it gives 45920 + 23 = 45943.
int LevelFor(int percent) {
    return percent == 100 ? 65535 : percent * 656 + percent / 3;
}

// Rounds to the nearest percent, so it undoes LevelFor: 45943 is 70.1 percent and comes back as
// 70.
int PercentOf(unsigned level) {
    return static_cast<int>(lround(level * 100.0 / 65535.0));
}

// Returns the tool's exit code, or -1 if the pipe or the process could not be made or the time ran
// out. Standard output and error arrive mixed in one text, appended to what output already holds;
// output may be null.
int RunMixerTool(const std::string& arguments, std::string* output) {
    SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inheritable, 0))
        return -1;
    // The pipe made both ends inheritable; the tool must get only the write end.
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    std::string exe = OwnDirectory() + "\\mixsim.exe";
    std::string commandLine = "\"" + exe + "\" " + arguments;
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = writeEnd;
    startup.hStdError = writeEnd;
    PROCESS_INFORMATION info = {};
    BOOL started = CreateProcessA(exe.c_str(), &commandLine[0], nullptr, nullptr, TRUE, 0, nullptr,
                                  nullptr, &startup, &info);
    // Only the tool holds the write end now, so the pipe ends with it.
    CloseHandle(writeEnd);
    if (!started) {
        CloseHandle(readEnd);
        return -1;
    }
    // Stays -1 on a timeout, since the code given to TerminateProcess is not read back.
    DWORD status = static_cast<DWORD>(-1);
    if (WaitForSingleObject(info.hProcess, TOOL_TIMEOUT_MS) == WAIT_OBJECT_0)
        GetExitCodeProcess(info.hProcess, &status);
    else
        TerminateProcess(info.hProcess, 1);
    // The tool's answers are a line or two, well within the pipe's buffer.
    char buffer[512];
    DWORD got = 0;
    // ReadFile fails once the pipe is empty and has no writer left, which ends the loop.
    while (ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr) && got > 0)
        if (output)
            output->append(buffer, got);
    CloseHandle(readEnd);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    return static_cast<int>(status);
}

MainControls FindMainControls(HWND window) {
    MainControls main = {};
    main.window = window;
    main.tabs = ControlById(window, IDC_TABS);
    main.closeTab = ControlById(window, IDC_CLOSETAB);
    main.welcome = ControlById(window, IDC_WELCOME);
    main.volumeGroup = ControlById(window, IDC_VOLGROUP);
    main.volumeValue = ControlById(window, IDC_VOLVALUE);
    main.volumeLock = ControlById(window, IDC_VOLLOCK);
    main.slider = ControlById(window, IDC_VOLSLIDER);
    main.muteGroup = ControlById(window, IDC_MUTEGROUP);
    main.muteLock = ControlById(window, IDC_MUTELOCK);
    main.muted = ControlById(window, IDC_MUTED);
    return main;
}

void ClickTab(const MainControls& main, int index) {
    ClickAt(CentreOf(TabScreenRect(main.tabs, index)));
}

void ClickControl(HWND control) {
    ClickAt(CentreOf(ScreenRectOf(control)));
}

HWND OpenPicker(const MainControls& main, DWORD processId, std::string* failure) {
    // The "+" tab is the last one, so its index moves as tabs are added.
    ClickTab(main, TabCount(main.tabs) - 1);
    HWND picker = WaitForTopWindow(processId, PICKER_CLASS);
    if (!picker) {
        *failure = "the picker did not open on \"+\"";
        return nullptr;
    }
    // The picker shows first and then disables the main window.
    if (!WaitUntil([&] { return !IsWindowEnabled(main.window); })) {
        *failure = "the main window stayed enabled under the picker";
        return nullptr;
    }
    return picker;
}

// Needs the picker already open. The item must be in view without scrolling, as the click point is
// worked out from its index alone.
bool PickDevice(const MainControls& main, HWND picker, DWORD processId, int device,
                std::string* failure) {
    HWND list = ControlById(picker, IDC_DLG_DEVICES);
    ClickControl(list);
    HWND dropped = WaitForDroppedList(processId);
    if (!dropped) {
        *failure = "the device list did not drop down";
        return false;
    }
    int itemHeight = static_cast<int>(SendMessageA(list, CB_GETITEMHEIGHT, 0, 0));
    RECT shown = ScreenRectOf(dropped);
    // Aims at the middle of the row: with rows 16 high, device 2 is clicked 1 + 32 + 8 = 41 pixels
    // below the list's top.
    ClickAt({(shown.left + shown.right) / 2, shown.top + 1 + itemHeight * device + itemHeight / 2});
    if (!WaitUntil([&] { return SendMessageA(list, CB_GETCURSEL, 0, 0) == device; })) {
        *failure = "clicking item " + std::to_string(device) + " did not select it";
        return false;
    }
    ClickControl(ControlById(picker, IDC_DLG_OK));
    if (!WaitUntil([&] { return !IsWindowVisible(picker) && IsWindowEnabled(main.window); })) {
        *failure = "OK did not hide the picker and hand the main window back";
        return false;
    }
    return true;
}

bool AddLockWithThePicker(const MainControls& main, DWORD processId, int device,
                          std::string* failure) {
    HWND picker = OpenPicker(main, processId, failure);
    // If the picker did not open, its reason stays in failure and nothing more is clicked.
    return picker && PickDevice(main, picker, processId, device, failure);
}

void DragSliderTo(const MainControls& main, int position) {
    POINT from = CentreOf(SliderThumbScreenRect(main.slider));
    DragFromTo(from, SliderPointFor(main.slider, position));
}

bool CloseByCloseBoxAndWait(KestruneProcess& kestrune, HWND window, DWORD* status) {
    POINT closeBox = NonClientPoint(window, HTCLOSE);
    // A negative x is taken as no close box found; status is then left untouched.
    if (closeBox.x < 0)
        return false;
    ClickAt(closeBox);
    return kestrune.WaitForExit(EXIT_TIMEOUT_MS, status);
}
