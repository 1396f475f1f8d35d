/*
 * Picks a process's top-level windows out of those on the desktop by owner and class name, and
 * builds on that the polling waits for message boxes. A box found this way is read through its
 * child windows and then closed by a posted OK command. MessageBoxCloser runs the same steps in a
 * loop on its own thread, and a mutex guards the record that this thread fills and Boxes() copies.
 */
#include "tests/support/message_boxes.h"

#include <string.h>

#include "tests/support/waits.h"

namespace {

struct TopWindowSearch {
    DWORD processId;
    const char* className;
    // A message box exists for a moment before it is shown: HasMessageBox sets this to count it
    // even then, TopWindowsOf leaves it out.
    bool hiddenToo;
    std::vector<HWND> found;
};

BOOL CALLBACK CollectTopWindow(HWND window, LPARAM param) {
    auto* search = reinterpret_cast<TopWindowSearch*>(param);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    char name[64] = "";
    GetClassNameA(window, name, sizeof name);
    if (owner == search->processId && _stricmp(name, search->className) == 0 &&
        (search->hiddenToo || IsWindowVisible(window)))
        search->found.push_back(window);
    return TRUE;
}

BOOL CALLBACK CollectStaticText(HWND child, LPARAM param) {
    char name[64] = "";
    GetClassNameA(child, name, sizeof name);
    char text[1024] = "";
    // An empty Static adds nothing; the texts of several are joined without a separator.
    if (_stricmp(name, "Static") == 0 && GetWindowTextA(child, text, sizeof text) > 0) {
        auto* collected = reinterpret_cast<std::string*>(param);
        collected->append(text);
    }
    return TRUE;
}

// Far longer than a box takes to fill in its text.
const int BOX_TEXT_TIMEOUT_MS = 2000;
const int BOX_GONE_TIMEOUT_MS = 2000;

} // namespace

std::vector<HWND> TopWindowsOf(DWORD processId, const char* className) {
    TopWindowSearch search{processId, className, false, {}};
    EnumWindows(CollectTopWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

bool HasMessageBox(DWORD processId) {
    TopWindowSearch search{processId, MESSAGE_BOX_CLASS, true, {}};
    EnumWindows(CollectTopWindow, reinterpret_cast<LPARAM>(&search));
    return !search.found.empty();
}

SeenBox ReadMessageBox(HWND box) {
    SeenBox seen;
    char caption[256] = "";
    GetWindowTextA(box, caption, sizeof caption);
    seen.caption = caption;
    EnumChildWindows(box, CollectStaticText, reinterpret_cast<LPARAM>(&seen.text));
    return seen;
}

HWND WaitForTopWindow(DWORD processId, const char* className, int timeoutMs) {
    HWND found = nullptr;
    WaitUntil(
        [&] {
            std::vector<HWND> windows = TopWindowsOf(processId, className);
            found = windows.empty() ? nullptr : windows[0];
            return found != nullptr;
        },
        timeoutMs);
    return found;
}

HWND WaitForMessageBox(DWORD processId, int timeoutMs) {
    return WaitForTopWindow(processId, MESSAGE_BOX_CLASS, timeoutMs);
}

SeenBox WaitForBoxText(HWND box, int timeoutMs) {
    SeenBox seen;
    WaitUntil(
        [&] {
            seen = ReadMessageBox(box);
            // A box that is destroyed meanwhile ends the wait early, perhaps with an empty text.
            return !seen.text.empty() || !IsWindow(box);
        },
        timeoutMs);
    return seen;
}

SeenBox AnswerMessageBox(HWND box) {
    SeenBox seen = WaitForBoxText(box, BOX_TEXT_TIMEOUT_MS);
    // Posted, not sent, so the call returns at once and the box may still be open when the caller
    // goes on.
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    return seen;
}

bool CloseNextMessageBox(DWORD processId, int timeoutMs, SeenBox* seen) {
    HWND box = WaitForMessageBox(processId, timeoutMs);
    if (!box)
        return false;
    *seen = AnswerMessageBox(box);
    return true;
}

MessageBoxCloser::MessageBoxCloser() : thread_(&MessageBoxCloser::Watch, this) {}

MessageBoxCloser::~MessageBoxCloser() {
    // Watch looks at this only between rounds, so the join lasts until the present wait, or the
    // box being handled, is done with.
    stop_ = true;
    thread_.join();
}

std::vector<SeenBox> MessageBoxCloser::Boxes() {
    std::lock_guard<std::mutex> guard(mutex_);
    return boxes_;
}

void MessageBoxCloser::Watch() {
    while (!stop_) {
        // A short wait, so that a stop is noticed soon when no box comes.
        HWND box = WaitForMessageBox(GetCurrentProcessId(), 50);
        if (!box)
            continue;
        // Recorded before it is answered: once the box is gone, the code that
        // showed it runs on and may ask for the record at once.
        {
            SeenBox seen = WaitForBoxText(box, BOX_TEXT_TIMEOUT_MS);
            // Locked only for the append, so Boxes() is not held up while a box's text is awaited.
            std::lock_guard<std::mutex> guard(mutex_);
            boxes_.push_back(seen);
        }
        PostMessageA(box, WM_COMMAND, IDOK, 0);
        // Wait for the box to go before looking for the next one.
        WaitUntil([] { return TopWindowsOf(GetCurrentProcessId(), MESSAGE_BOX_CLASS).empty(); },
                  BOX_GONE_TIMEOUT_MS);
    }
}
