// Kestrune.exe run as a child process, in a directory of its own, with its
// standard output collected through a pipe.
#pragma once

#include <windows.h>

#include <mutex>
#include <string>
#include <thread>

// A fresh directory holding copies of Kestrune.exe and the simulated winmm.dll
// from this test's own directory; removed again by RemoveInstallDir.
std::string MakeInstallDir();
void RemoveInstallDir(const std::string& directory);
bool FileExists(const std::string& path);

class KestruneProcess {
  public:
    KestruneProcess() = default;
    ~KestruneProcess(); // ends the process if it still runs
    KestruneProcess(const KestruneProcess&) = delete;
    KestruneProcess& operator=(const KestruneProcess&) = delete;

    // Starts <directory>\Kestrune.exe, asking for the given show command.
    bool Start(const std::string& directory, WORD showCommand = SW_SHOWNORMAL);
    DWORD Id() const { return info_.dwProcessId; }

    // Everything written to standard output so far.
    std::string Output();
    // The process's "Kestrune" window, once it has been shown; null after the wait.
    HWND WaitForMainWindow(int timeoutMs);
    // True with the exit status once the process has ended within the wait.
    bool WaitForExit(int timeoutMs, DWORD* status);

  private:
    void ReadOutput();
    PROCESS_INFORMATION info_ = {};
    HANDLE outputPipe_ = nullptr;
    std::thread reader_;
    std::mutex mutex_;
    std::string output_;
};
