/*
 * Prepares throwaway install directories and runs the program under test in them as a child
 * process. Start creates the pipe, launches the child and starts a reader thread, which appends to
 * output_ under mutex_ until the pipe ends. Output takes the same mutex, so it can be called while
 * the child still runs. WaitForExit and the destructor join the thread only after the process has
 * ended, because its loop runs until the write end closes.
 */
#include "tests/process/kestrune_process.h"

#include <atomic>

namespace {

std::string OwnDirectory() {
    char path[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, path, sizeof path);
    std::string directory = path;
    return directory.substr(0, directory.rfind('\\'));
}

const char* const INSTALLED_FILES[] = {"Kestrune.exe", "winmm.dll"};

} // namespace

std::string MakeInstallDir() {
    // The process id separates test programs running side by side and the counter separates calls
    // within one: process 812 gets kestrune-812-0, then kestrune-812-1.
    static std::atomic<int> counter{0};
    char temp[MAX_PATH] = "";
    GetTempPathA(sizeof temp, temp);
    std::string directory = std::string(temp) + "kestrune-" +
                            std::to_string(GetCurrentProcessId()) + "-" + std::to_string(counter++);
    CreateDirectoryA(directory.c_str(), nullptr);
    for (const char* name : INSTALLED_FILES)
        CopyFileA((OwnDirectory() + "\\" + name).c_str(), (directory + "\\" + name).c_str(), FALSE);
    return directory;
}

void RemoveInstallDir(const std::string& directory) {
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((directory + "\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
                std::string path = directory + "\\" + found.cFileName;
                // DeleteFileA refuses a read-only file, and a single leftover would make
                // RemoveDirectoryA fail too.
                SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileA(path.c_str());
            }
        } while (FindNextFileA(search, &found));
        FindClose(search);
    }
    RemoveDirectoryA(directory.c_str());
}

bool FileExists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

KestruneProcess::~KestruneProcess() {
    if (info_.hProcess) {
        if (WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT) {
            TerminateProcess(info_.hProcess, 1);
            // TerminateProcess only requests the end; this wait lets the process really go before
            // its handles are closed and the reader is joined.
            WaitForSingleObject(info_.hProcess, 10000);
        }
        CloseHandle(info_.hProcess);
        CloseHandle(info_.hThread);
    }
    if (reader_.joinable())
        reader_.join();
    // Closed after the join, since the reader thread uses this handle until it returns.
    if (outputPipe_)
        CloseHandle(outputPipe_);
}

bool KestruneProcess::Start(const std::string& directory, WORD showCommand) {
    SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
    HANDLE childOutput = nullptr;
    if (!CreatePipe(&outputPipe_, &childOutput, &inheritable, 0))
        return false;
    // CreatePipe made both ends inheritable; the child should receive only the write end.
    SetHandleInformation(outputPipe_, HANDLE_FLAG_INHERIT, 0);

    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
    startup.wShowWindow = showCommand;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = childOutput;
    startup.hStdError = childOutput;
    std::string exe = directory + "\\Kestrune.exe";
    // The quotes keep a path with spaces together as one argument. CreateProcessA takes a writable
    // buffer, hence &commandLine[0].
    std::string commandLine = "\"" + exe + "\"";
    BOOL started = CreateProcessA(exe.c_str(), &commandLine[0], nullptr, nullptr, TRUE, 0, nullptr,
                                  directory.c_str(), &startup, &info_);
    // Only the child holds the write end now, so the pipe ends with it.
    CloseHandle(childOutput);
    if (!started) {
        // A null hProcess tells WaitForExit and the destructor that there is no process to wait
        // for or close.
        info_ = {};
        return false;
    }
    reader_ = std::thread(&KestruneProcess::ReadOutput, this);
    return true;
}

void KestruneProcess::ReadOutput() {
    char buffer[4096];
    DWORD got = 0;
    // The lock is taken only after ReadFile returns, so Output is never held up by a read that is
    // waiting for data.
    while (ReadFile(outputPipe_, buffer, sizeof buffer, &got, nullptr) && got > 0) {
        std::lock_guard<std::mutex> guard(mutex_);
        output_.append(buffer, got);
    }
}

std::string KestruneProcess::Output() {
    std::lock_guard<std::mutex> guard(mutex_);
    return output_;
}

HWND KestruneProcess::WaitForMainWindow(int timeoutMs) {
    DWORD start = GetTickCount();
    // Looks at least once, even with a timeout of 0. The unsigned subtraction below stays right
    // when the tick count wraps.
    do {
        HWND window = FindWindowA("Kestrune", nullptr);
        DWORD owner = 0;
        if (window && GetWindowThreadProcessId(window, &owner) && owner == info_.dwProcessId &&
            IsWindowVisible(window))
            return window;
        Sleep(20);
    } while (GetTickCount() - start < static_cast<DWORD>(timeoutMs));
    return nullptr;
}

bool KestruneProcess::WaitForExit(int timeoutMs, DWORD* status) {
    if (!info_.hProcess || WaitForSingleObject(info_.hProcess, timeoutMs) != WAIT_OBJECT_0)
        return false;
    GetExitCodeProcess(info_.hProcess, status);
    // The pipe has ended too: collect the rest of the output.
    if (reader_.joinable())
        reader_.join();
    return true;
}
