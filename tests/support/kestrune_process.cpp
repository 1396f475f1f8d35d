/*
 * Runs a temporary copy of Kestrune.exe as a child process and reads its windows from outside.
 * InstallDir makes the directory, KestruneProcess starts the program there, and a reader thread
 * appends the child's output to output_, which mutex_ guards, until the pipe ends. The window
 * readers find controls by ID and question them with messages; tab texts also need a buffer in the
 * other process. Order matters at the end: the process goes first, which ends the pipe, then the
 * reader is joined, then the pipe is closed, and the directory is removed last.
 */
#include "tests/support/kestrune_process.h"

#include <commctrl.h>
#include <shellapi.h>
#include <stdio.h>
#include <string.h>

#include <atomic>

#include "tests/support/own_directory.h"
#include "tests/support/remote_buffer.h"
#include "tests/support/wide_paths.h"
#include "tests/support/window_reading.h"
#include "ui/controls.h"

namespace {

const wchar_t* const INSTALLED_FILES[] = {L"Kestrune.exe", L"winmm.dll"};

} // namespace

InstallDir::InstallDir(const std::wstring& nameEnd) {
    static std::atomic<int> counter{0};
    wchar_t temp[MAX_PATH] = L"";
    GetTempPathW(MAX_PATH, temp);
    // The process ID keeps test programs running side by side apart, the counter the directories
    // within one: process 1234 gets kestrune-1234-0, then kestrune-1234-1. GetTempPathW's answer
    // already ends in a backslash.
    widePath_ = temp + std::wstring(L"kestrune-") + std::to_wstring(GetCurrentProcessId()) + L"-" +
                std::to_wstring(counter++) + nameEnd;
    path_ = Ansi(widePath_);
    // This fails if the directory already exists, so a leftover of the same name leaves made_
    // false.
    made_ = CreateDirectoryW(widePath_.c_str(), nullptr);
    // The copy stands before "&& made_", so each file is tried even after a failure, while one
    // failure keeps made_ false for good.
    for (const wchar_t* name : INSTALLED_FILES)
        made_ = CopyFileW((Wide(OwnDirectory()) + L"\\" + name).c_str(), WideFile(name).c_str(),
                          FALSE) &&
                made_;
}

InstallDir::~InstallDir() {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(WideFile(L"*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
                std::wstring path = WideFile(found.cFileName);
                // DeleteFileW refuses a read-only file, so a test may leave one behind without
                // blocking the removal.
                SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileW(path.c_str());
            }
        } while (FindNextFileW(search, &found));
        // An open search handle would keep the directory in use, and RemoveDirectoryW needs it
        // free as well as empty.
        FindClose(search);
    }
    RemoveDirectoryW(widePath_.c_str());
}

bool FileExists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

namespace {

struct ControlSearch {
    int id;
    const char* className;
    HWND found;
};

// Returning TRUE goes on to the next window and FALSE ends the search, so the first match wins.
// EnumChildWindows also visits children of children, which lets FindControl reach nested controls.
BOOL CALLBACK MatchControl(HWND child, LPARAM param) {
    auto* search = reinterpret_cast<ControlSearch*>(param);
    char name[64] = "";
    GetClassNameA(child, name, sizeof name);
    if (GetDlgCtrlID(child) != search->id ||
        (search->className && _stricmp(name, search->className) != 0))
        return TRUE;
    search->found = child;
    return FALSE;
}

const SIZE_T TAB_TEXT_SIZE = 256;
// How long a program that may be busy is given to answer a message.
const UINT ANSWER_TIMEOUT_MS = 5000;

} // namespace

HWND FindControl(HWND top, int id, const char* className) {
    ControlSearch search{id, className, nullptr};
    EnumChildWindows(top, MatchControl, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// When it fails part-way, *read keeps the tabs read up to then, so only a true result makes the
// list complete.
bool ReadTabs(HWND tabs, std::vector<TabReading>* read) {
    read->clear();
    DWORD_PTR count = 0;
    if (!tabs || !SendMessageTimeoutA(tabs, TCM_GETITEMCOUNT, 0, 0, SMTO_ABORTIFHUNG,
                                      ANSWER_TIMEOUT_MS, &count))
        return false;
    // TCM_GETITEMA carries a pointer: the record and its text buffer must live
    // in the other process.
    RemoteBuffer remote(tabs, sizeof(TCITEMA) + TAB_TEXT_SIZE);
    for (DWORD_PTR i = 0; i < count; ++i) {
        TCITEMA item = {};
        item.mask = TCIF_TEXT | TCIF_PARAM;
        // The remote buffer holds the record at offset 0 and the text right behind it. This
        // pointer is meant for the other process and must not be followed here.
        item.pszText = remote.Address() + sizeof(TCITEMA);
        item.cchTextMax = static_cast<int>(TAB_TEXT_SIZE);
        char text[TAB_TEXT_SIZE] = "";
        DWORD_PTR answer = 0;
        // Record and empty text are written anew for each tab, so nothing of the previous tab's
        // answer remains. After the message the record is read back for lParam and the text for
        // its characters.
        if (!remote.Write(0, &item, sizeof item) ||
            !remote.Write(sizeof(TCITEMA), text, sizeof text) ||
            !SendMessageTimeoutA(tabs, TCM_GETITEMA, i, remote.Param(), SMTO_ABORTIFHUNG,
                                 ANSWER_TIMEOUT_MS, &answer) ||
            !answer || !remote.Read(0, &item, sizeof item) ||
            !remote.Read(sizeof(TCITEMA), text, sizeof text))
            return false;
        // A text that fills the buffer might come back without its terminator.
        text[TAB_TEXT_SIZE - 1] = '\0';
        read->push_back({text, item.lParam});
    }
    return true;
}

bool ReadTabTexts(HWND tabs, std::vector<std::string>* texts) {
    std::vector<TabReading> read;
    texts->clear();
    if (!ReadTabs(tabs, &read))
        return false;
    for (const TabReading& tab : read)
        texts->push_back(tab.text);
    return true;
}

bool ReadLockPage(HWND mainWindow, LockPageView* view) {
    HWND tabs = FindControl(mainWindow, IDC_TABS, WC_TABCONTROLA);
    HWND slider = FindControl(mainWindow, IDC_VOLSLIDER, TRACKBAR_CLASSA);
    HWND value = FindControl(mainWindow, IDC_VOLVALUE, "Static");
    HWND volumeLock = FindControl(mainWindow, IDC_VOLLOCK, "Button");
    HWND muteLock = FindControl(mainWindow, IDC_MUTELOCK, "Button");
    HWND muted = FindControl(mainWindow, IDC_MUTED, "Button");
    // The controls are all looked up before anything is read, so a window lacking one of them
    // leaves *view untouched.
    if (!tabs || !slider || !value || !volumeLock || !muteLock || !muted)
        return false;
    if (!ReadTabTexts(tabs, &view->tabs))
        return false;
    view->selectedTab = SelectedTab(tabs);
    // TBM_GETPOS and BM_GETCHECK carry no pointers, so they can be sent straight to another
    // process without a remote buffer.
    view->slider = static_cast<int>(SendMessageA(slider, TBM_GETPOS, 0, 0));
    char text[32] = "";
    GetWindowTextA(value, text, sizeof text);
    view->volumeText = text;
    view->sliderEnabled = IsWindowEnabled(slider) != FALSE;
    view->volumeLock = static_cast<int>(SendMessageA(volumeLock, BM_GETCHECK, 0, 0));
    view->muteLock = static_cast<int>(SendMessageA(muteLock, BM_GETCHECK, 0, 0));
    view->muted = static_cast<int>(SendMessageA(muted, BM_GETCHECK, 0, 0));
    view->mutedEnabled = IsWindowEnabled(muted) != FALSE;
    return true;
}

bool LoopPassesGoneBy(HWND mainWindow) {
    // A sent message is answered while a pass drains the queue; with the
    // queue empty the pass goes on to its poll. So, with nothing else
    // queued, three answers in a row take at least two passes.
    for (int answers = 0; answers < 3; ++answers) {
        DWORD_PTR answer = 0;
        // WM_NULL asks nothing of the window, so an answer only shows that its thread handles
        // messages. Each has 5000 ms, so a stuck window costs at most that before false comes
        // back.
        if (!SendMessageTimeoutA(mainWindow, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &answer))
            return false;
    }
    return true;
}

KestruneProcess::~KestruneProcess() {
    if (info_.hProcess) {
        if (WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT) {
            TerminateProcess(info_.hProcess, 1);
            // TerminateProcess returns before the process is gone. Until it is, Kestrune.exe stays
            // in use and InstallDir could not delete it.
            WaitForSingleObject(info_.hProcess, 10000);
        }
        CloseHandle(info_.hProcess);
        CloseHandle(info_.hThread);
    }
    // The reader may be blocked in ReadFile on outputPipe_, so it is joined before that handle is
    // closed. It is no longer joinable if WaitForExit has joined it, or if nothing was started.
    if (reader_.joinable())
        reader_.join();
    if (outputPipe_)
        CloseHandle(outputPipe_);
}

bool KestruneProcess::Start(const std::string& directory, WORD showCommand,
                            const std::string& arguments) {
    return Start(Wide(directory), showCommand, Wide(arguments));
}

// Under Wine (whose 64-bit loader here has no preloader to keep the
// addresses it needs free) a new process now and then dies before any code
// of its own runs ("failed to map the shared user data"), and CreateProcess
// fails. That is never Kestrune's doing, nor what a test looks at: it is
// started once more, and says so.
bool KestruneProcess::Start(const std::wstring& directory, WORD showCommand,
                            const std::wstring& arguments) {
    if (Launch(directory, showCommand, arguments))
        return true;
    // Taken at once, as the second Launch would overwrite it.
    DWORD first = GetLastError();
    if (Launch(directory, showCommand, arguments)) {
        printf("Kestrune's process did not come to be (error %lu): started once more\n", first);
        return true;
    }
    DWORD second = GetLastError();
    printf("Kestrune's process did not come to be: error %lu, then %lu\n", first, second);
    // printf may change the last error, so the second attempt's is put back for the caller.
    SetLastError(second);
    return false;
}

// On failure info_ and outputPipe_ are empty again and no reader runs, so Start can simply call it
// a second time.
bool KestruneProcess::Launch(const std::wstring& directory, WORD showCommand,
                             const std::wstring& arguments) {
    SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
    HANDLE childOutput = nullptr;
    if (!CreatePipe(&outputPipe_, &childOutput, &inheritable, 0))
        return false;
    // The pipe was made with both ends inheritable, but the child is to get only the write end.
    SetHandleInformation(outputPipe_, HANDLE_FLAG_INHERIT, 0);

    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
    startup.wShowWindow = showCommand;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = childOutput;
    startup.hStdError = childOutput;
    std::wstring exe = directory + L"\\Kestrune.exe";
    // The quotes keep a path with spaces together as the program's name.
    std::wstring commandLine = L"\"" + exe + L"\"";
    if (!arguments.empty())
        commandLine += L" " + arguments;
    // CreateProcessW may write into the command line, so it gets the string's own buffer and not a
    // constant.
    BOOL started = CreateProcessW(exe.c_str(), &commandLine[0], nullptr, nullptr, TRUE, 0, nullptr,
                                  directory.c_str(), &startup, &info_);
    // Saved before CloseHandle can replace it.
    DWORD error = GetLastError();
    // Only the child holds the write end now, so the pipe ends with it.
    CloseHandle(childOutput);
    if (!started) {
        info_ = {};
        CloseHandle(outputPipe_);
        outputPipe_ = nullptr;
        SetLastError(error);
        return false;
    }
    // Started only after success, since assigning to a std::thread that is still joinable ends the
    // program.
    reader_ = std::thread(&KestruneProcess::ReadOutput, this);
    return true;
}

void KestruneProcess::ReadOutput() {
    char buffer[4096];
    DWORD got = 0;
    // ReadFile blocks until output comes, so the lock is taken only for the append and Output
    // never waits on a silent child. Once the last write handle is closed, ReadFile fails and the
    // thread ends.
    while (ReadFile(outputPipe_, buffer, sizeof buffer, &got, nullptr) && got > 0) {
        std::lock_guard<std::mutex> guard(mutex_);
        output_.append(buffer, got);
    }
}

std::string KestruneProcess::Output() {
    std::lock_guard<std::mutex> guard(mutex_);
    return output_;
}

HWND KestruneProcess::WaitForMainWindow(int timeoutMs, bool hiddenToo) {
    HWND window = nullptr;
    bool found = WaitUntil(
        [&] {
            // The class name alone could match another Kestrune's window, so the owner's process
            // ID is compared too.
            window = FindWindowA("Kestrune", nullptr);
            DWORD owner = 0;
            return window && GetWindowThreadProcessId(window, &owner) &&
                   owner == info_.dwProcessId && (hiddenToo || IsWindowVisible(window));
        },
        timeoutMs);
    // After a timeout, window may still hold a foreign or hidden one from the last try.
    return found ? window : nullptr;
}

bool KestruneProcess::CloseAndWait(HWND window, DWORD* status) {
    PostMessageA(window, WM_CLOSE, 0, 0);
    return WaitForExit(EXIT_TIMEOUT_MS, status);
}

std::string KestruneProcess::Described() {
    DWORD status = 0;
    std::string state = "not started";
    if (info_.hProcess && GetExitCodeProcess(info_.hProcess, &status))
        state = status == STILL_ACTIVE ? "still running"
                                       : "ended with status " + std::to_string(status);
    return "Kestrune " + state + "; its output: \"" + Output() + "\"";
}

// On false *status is not written and the reader goes on. On true the reader has been joined, so
// Output is complete.
bool KestruneProcess::WaitForExit(int timeoutMs, DWORD* status) {
    if (!info_.hProcess || WaitForSingleObject(info_.hProcess, timeoutMs) != WAIT_OBJECT_0)
        return false;
    GetExitCodeProcess(info_.hProcess, status);
    // The pipe has ended too: collect the rest of the output.
    if (reader_.joinable())
        reader_.join();
    return true;
}
