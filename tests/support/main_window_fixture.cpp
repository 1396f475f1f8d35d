#include "tests/support/main_window_fixture.h"

#include <commctrl.h>

#include "app/program.h"
#include "core/device_lock.h"
#include "core/process_handles.h"
#include "mixer/capture_devices.h"
#include "mixer/lock_enforcement.h"
#include "tests/support/import_patch.h"
#include "tests/support/waits.h"
#include "ui/controls.h"
#include "ui/main_window.h"
#include "ui/new_lock_dialog.h"

#include <commctrl.h>
#include <string.h>

namespace {

const int CLOSE_TIMEOUT_MS = 2000;
// With no lock active a pass would wait for a message however long it takes:
// here each waits at most this long, so that the tests' loops stay bounded.
const DWORD PASS_WAIT_MS = 1;

// One pass of the program's main loop; true once WM_QUIT has been retrieved.
bool RunPass() {
    int exitCode = 0;
    return RunLoopPass(&exitCode, PASS_WAIT_MS);
}

// DefWindowProcSpy's record; only the GUI thread calls window procedures.
std::vector<DefWindowProcSpy::Call> spiedCalls;
WNDPROC realDefWindowProc = nullptr;

LRESULT WINAPI RecordingDefWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    spiedCalls.push_back({window, message, wParam, lParam});
    return realDefWindowProc(window, message, wParam, lParam);
}

// Both window classes of the program, so that the next case of the same
// process registers them afresh (a class still in use by a window stays).
void UnregisterWindowClasses() {
    UnregisterClassA(PRODUCT_NAME, moduleHandle);
    UnregisterClassA(NEW_LOCK_DIALOG_CLASS, moduleHandle);
}

} // namespace

HWND StartMainWindow() {
    // A case that failed half-way may have left its window to the next case
    // of the same process.
    if (mainWindow && IsWindow(mainWindow))
        CloseMainWindow();
    EnumerateCaptureDevices();
    moduleHandle = GetModuleHandleA(nullptr);
    UnregisterWindowClasses();
    // The program's own steps, without the single-instance rule, the tray
    // icon and config.ini.
    if (!OpenMainWindow())
        return nullptr;
    ShowWindow(mainWindow, SW_SHOWNORMAL);
    UpdateWindow(mainWindow);
    if (!OpenNewLockDialog())
        return nullptr;
    RunLoopFor(50);
    return mainWindow;
}

// At least one pass, however long the thread was held up before its first.
void RunLoopFor(int ms) {
    DWORD start = GetTickCount();
    do
        RunPass();
    while (GetTickCount() - start < static_cast<DWORD>(ms));
}

bool RunLoopUntil(const std::function<bool()>& done, int timeoutMs) {
    return WaitUntil(done, timeoutMs, [] { RunPass(); });
}

bool CloseMainWindow() {
    if (!mainWindow || !IsWindow(mainWindow))
        return false;
    PostMessageA(mainWindow, WM_CLOSE, 0, 0);
    bool quit = false;
    if (!WaitUntil([&] { return quit; }, CLOSE_TIMEOUT_MS, [&] { quit = RunPass(); }))
        return false;
    UnregisterWindowClasses();
    return true;
}

HWND PickerWindow() {
    for (HWND window = FindWindowExA(nullptr, nullptr, NEW_LOCK_DIALOG_CLASS, nullptr); window;
         window = FindWindowExA(nullptr, window, NEW_LOCK_DIALOG_CLASS, nullptr))
        if (mainWindow && GetWindow(window, GW_OWNER) == mainWindow)
            return window;
    return nullptr;
}

void ClickTab(int index) {
    RECT rect = {};
    SendMessageA(Control(IDC_TABS), TCM_GETITEMRECT, index, reinterpret_cast<LPARAM>(&rect));
    LPARAM point = MAKELPARAM((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    SendMessageA(Control(IDC_TABS), WM_LBUTTONDOWN, MK_LBUTTON, point);
    SendMessageA(Control(IDC_TABS), WM_LBUTTONUP, 0, point);
    RunLoopFor(50);
}

HWND Control(int id) {
    return controlWindows[id];
}

int SliderPosition() {
    return static_cast<int>(SendMessageA(Control(IDC_VOLSLIDER), TBM_GETPOS, 0, 0));
}

std::string Text(int id) {
    char text[512] = "";
    GetWindowTextA(Control(id), text, sizeof text);
    return text;
}

void SetTabs(std::initializer_list<int> itemParams, int selected) {
    HWND tabs = controlWindows[IDC_TABS];
    SendMessageA(tabs, TCM_DELETEALLITEMS, 0, 0);
    int index = 0;
    for (int param : itemParams) {
        TCITEMA item = {};
        item.mask = TCIF_TEXT | TCIF_PARAM;
        item.pszText = const_cast<char*>(param < 0 ? "+" : DeviceLockTable[param].deviceName);
        item.lParam = param;
        SendMessageA(tabs, TCM_INSERTITEMA, index++, reinterpret_cast<LPARAM>(&item));
    }
    SendMessageA(tabs, TCM_SETCURSEL, selected, 0);
}

DefWindowProcSpy::DefWindowProcSpy() {
    spiedCalls.clear();
    slot_ = FindImportSlot("user32.dll", "DefWindowProcA");
    if (!slot_)
        return;
    realDefWindowProc = reinterpret_cast<WNDPROC>(*slot_);
    WriteSlot(slot_, reinterpret_cast<void*>(RecordingDefWindowProc));
}

DefWindowProcSpy::~DefWindowProcSpy() {
    if (slot_)
        WriteSlot(slot_, reinterpret_cast<void*>(realDefWindowProc));
}

std::vector<DefWindowProcSpy::Call> DefWindowProcSpy::CallsFor(UINT message) const {
    std::vector<Call> calls;
    for (const Call& call : spiedCalls)
        if (call.message == message)
            calls.push_back(call);
    return calls;
}
