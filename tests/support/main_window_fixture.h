// The program's own start-up, run inside a test process: the devices of the
// simulated mixer are enumerated and the real main window (with its dialog)
// is created, so that tests can send it messages and look at its controls.
#pragma once

#include <windows.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

// Enumerates the devices, registers the class and creates, shows and keeps
// the main window in mainWindow, as start-up does (without the tray icon
// and without loading config.ini). Returns mainWindow.
HWND StartMainWindow();

// Runs the program's main loop passes for about ms milliseconds, at least
// one.
void RunLoopFor(int ms);

// Runs main loop passes until done() is true or timeoutMs have passed;
// returns done()'s last answer.
bool RunLoopUntil(const std::function<bool()>& done, int timeoutMs);

// Closes the main window and runs the loop until WM_QUIT, then unregisters
// both window classes, so that the next case of the same process can start
// the window again; false if WM_QUIT did not come within two seconds.
bool CloseMainWindow();

// The picker that start-up made: the window of its class that the main
// window owns, shown or hidden; null when there is none.
HWND PickerWindow();

// The main window's control of that ID, and its window text.
HWND Control(int id);
std::string Text(int id);
// The volume slider's position.
int SliderPosition();

// A mouse click on tab `index` of the strip, as the user makes it, and the
// loop run for a moment after it.
void ClickTab(int index);

// Replaces the main window's tabs by one tab per item parameter (a device
// index, or -1) and selects the tab at index `selected`, without any
// notification: a page state for tests that do not go through the tab code.
void SetTabs(std::initializer_list<int> itemParams, int selected);

// While it lives, every call of DefWindowProcA made from this program's code
// is recorded (and still carried out), so that a test can tell a message
// that went on to default processing from one answered without it.
class DefWindowProcSpy {
  public:
    struct Call {
        HWND window;
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };
    DefWindowProcSpy();
    ~DefWindowProcSpy();
    DefWindowProcSpy(const DefWindowProcSpy&) = delete;
    DefWindowProcSpy& operator=(const DefWindowProcSpy&) = delete;

    // False when the import could not be redirected.
    bool Installed() const { return slot_ != nullptr; }
    // The recorded calls for one message number.
    std::vector<Call> CallsFor(UINT message) const;

  private:
    void** slot_ = nullptr;
};
