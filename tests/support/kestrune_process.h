// Kestrune.exe run as a child process, in a directory of its own, with its
// standard output collected through a pipe.
#pragma once

#include <windows.h>

#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/file_bytes.h"
#include "tests/support/tray_probe.h"
#include "tests/support/waits.h"

// A fresh directory holding copies of Kestrune.exe and the simulated winmm.dll
// from this test's own directory, removed with all its files when it goes:
// declare it before the processes started there, so that they end first.
// Its name may end in letters that the ANSI code page cannot hold.
class InstallDir {
  public:
    explicit InstallDir(const std::wstring& nameEnd = L"");
    ~InstallDir();
    InstallDir(const InstallDir&) = delete;
    InstallDir& operator=(const InstallDir&) = delete;

    // Whether the directory was made and both files copied into it.
    bool Made() const { return made_; }
    // As the ANSI code page shows it, and as it is.
    const std::string& Path() const { return path_; }
    const std::wstring& WidePath() const { return widePath_; }
    // The path of a file in it.
    std::string File(const std::string& name) const { return path_ + "\\" + name; }
    std::wstring WideFile(const std::wstring& name) const { return widePath_ + L"\\" + name; }

  private:
    std::wstring widePath_;
    std::string path_;
    bool made_ = false;
};
bool FileExists(const std::string& path);

// The descendant of a (possibly foreign) window with the given control ID
// and window class (any class when null); null if there is none.
HWND FindControl(HWND top, int id, const char* className = nullptr);

// The tabs of a tab control of another process, each with its text and its
// item parameter (a lock's device, -1 for the welcome and "+" tabs); false
// when they cannot be read.
struct TabReading {
    std::string text;
    LPARAM device;
};
bool ReadTabs(HWND tabs, std::vector<TabReading>* read);
// Their texts alone.
bool ReadTabTexts(HWND tabs, std::vector<std::string>* texts);

// What the main window of another Kestrune process shows: its tab strip and
// the controls of the lock page.
struct LockPageView {
    std::vector<std::string> tabs;
    int selectedTab = -1;
    int slider = -1;
    std::string volumeText;
    bool sliderEnabled = false;
    int volumeLock = -1; // BM_GETCHECK answers
    int muteLock = -1;
    int muted = -1;
    bool mutedEnabled = false;
};
bool ReadLockPage(HWND mainWindow, LockPageView* view);

// Waits until the program's main loop has run a few passes, as one that
// stays quiet must be watched for: each pass answers the messages sent to
// it, then polls the held mute switches. False when the window stopped
// answering.
bool LoopPassesGoneBy(HWND mainWindow);

// How long a program is given to show its main window, and once asked to
// close, to end.
const int START_TIMEOUT_MS = 20000;
const int EXIT_TIMEOUT_MS = 15000;

class KestruneProcess {
  public:
    KestruneProcess() = default;
    ~KestruneProcess(); // ends the process if it still runs
    KestruneProcess(const KestruneProcess&) = delete;
    KestruneProcess& operator=(const KestruneProcess&) = delete;

    // Starts <directory>\Kestrune.exe, asking for the given show command,
    // with the given arguments after its name; by its wide path, as the
    // shell does, so that the directory's name may hold any letter.
    bool Start(const std::wstring& directory, WORD showCommand = SW_SHOWNORMAL,
               const std::wstring& arguments = L"");
    bool Start(const std::string& directory, WORD showCommand = SW_SHOWNORMAL,
               const std::string& arguments = "");
    DWORD Id() const { return info_.dwProcessId; }

    // Everything written to standard output so far.
    std::string Output();
    // Whether the process still runs or how it ended, and its output so far:
    // for the text of a failed wait.
    std::string Described();
    // The process's "Kestrune" window, once it has been shown (or made, with
    // hiddenToo); null after the wait.
    HWND WaitForMainWindow(int timeoutMs, bool hiddenToo = false);
    // True with the exit status once the process has ended within the wait.
    bool WaitForExit(int timeoutMs, DWORD* status);
    // Posts WM_CLOSE to the window and waits for the end, as WaitForExit.
    bool CloseAndWait(HWND window, DWORD* status);

  private:
    // One CreateProcess of Start.
    bool Launch(const std::wstring& directory, WORD showCommand, const std::wstring& arguments);
    void ReadOutput();
    PROCESS_INFORMATION info_ = {};
    HANDLE outputPipe_ = nullptr;
    std::thread reader_;
    std::mutex mutex_;
    std::string output_;
};
