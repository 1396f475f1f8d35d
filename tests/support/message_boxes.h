// Finding, reading and closing message boxes, of this process or another.
#pragma once

#include <windows.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// The window class of message boxes and dialogs, and that of a popup menu.
const char MESSAGE_BOX_CLASS[] = "#32770";
const char MENU_CLASS[] = "#32768";

struct SeenBox {
    std::string caption;
    std::string text;
};

// The visible top-level windows of a process with the given class name.
std::vector<HWND> TopWindowsOf(DWORD processId, const char* className);
// Waits at most timeoutMs for the first of them; null if none came.
HWND WaitForTopWindow(DWORD processId, const char* className, int timeoutMs);

// A message box's caption and text.
SeenBox ReadMessageBox(HWND box);

// A message box's caption and text once its text is there (at most
// timeoutMs, or until the box is gone).
SeenBox WaitForBoxText(HWND box, int timeoutMs);

// Whether the process has a message box, shown or still being set up.
bool HasMessageBox(DWORD processId);

// Waits at most timeoutMs for a message box of the process; null if none came.
HWND WaitForMessageBox(DWORD processId, int timeoutMs);

// Reads a message box once its text is there and presses its OK button.
SeenBox AnswerMessageBox(HWND box);

// Waits at most timeoutMs for a message box of the process, reads it and
// presses its OK button. Returns false when none came.
bool CloseNextMessageBox(DWORD processId, int timeoutMs, SeenBox* seen);

// While it lives, answers every message box that this process shows with OK
// and remembers what each one said.
class MessageBoxCloser {
  public:
    MessageBoxCloser();
    ~MessageBoxCloser();
    MessageBoxCloser(const MessageBoxCloser&) = delete;
    MessageBoxCloser& operator=(const MessageBoxCloser&) = delete;

    std::vector<SeenBox> Boxes();

  private:
    void Watch();
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::vector<SeenBox> boxes_;
    std::thread thread_;
};
