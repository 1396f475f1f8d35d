#include "tests/support/message_boxes.h"

#include <string.h>

namespace {

struct TopWindowSearch {
    DWORD processId;
    const char* className;
    std::vector<HWND> found;
};

BOOL CALLBACK CollectTopWindow(HWND window, LPARAM param) {
    auto* search = reinterpret_cast<TopWindowSearch*>(param);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    char name[64] = "";
    GetClassNameA(window, name, sizeof name);
    if (owner == search->processId && strcmp(name, search->className) == 0 &&
        IsWindowVisible(window))
        search->found.push_back(window);
    return TRUE;
}

BOOL CALLBACK CollectStaticText(HWND child, LPARAM param) {
    char name[64] = "";
    GetClassNameA(child, name, sizeof name);
    char text[1024] = "";
    if (_stricmp(name, "Static") == 0 && GetWindowTextA(child, text, sizeof text) > 0) {
        auto* collected = reinterpret_cast<std::string*>(param);
        collected->append(text);
    }
    return TRUE;
}

const char MESSAGE_BOX_CLASS[] = "#32770";
// Far longer than a box takes to fill in its text.
const int BOX_TEXT_TIMEOUT_MS = 2000;

} // namespace

std::vector<HWND> TopWindowsOf(DWORD processId, const char* className) {
    TopWindowSearch search{processId, className, {}};
    EnumWindows(CollectTopWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

SeenBox ReadMessageBox(HWND box) {
    SeenBox seen;
    char caption[256] = "";
    GetWindowTextA(box, caption, sizeof caption);
    seen.caption = caption;
    EnumChildWindows(box, CollectStaticText, reinterpret_cast<LPARAM>(&seen.text));
    return seen;
}

HWND WaitForMessageBox(DWORD processId, int timeoutMs) {
    DWORD start = GetTickCount();
    do {
        std::vector<HWND> boxes = TopWindowsOf(processId, MESSAGE_BOX_CLASS);
        if (!boxes.empty())
            return boxes[0];
        Sleep(20);
    } while (GetTickCount() - start < static_cast<DWORD>(timeoutMs));
    return nullptr;
}

SeenBox WaitForBoxText(HWND box, int timeoutMs) {
    DWORD start = GetTickCount();
    SeenBox seen = ReadMessageBox(box);
    while (seen.text.empty() && IsWindow(box) &&
           GetTickCount() - start < static_cast<DWORD>(timeoutMs)) {
        Sleep(10);
        seen = ReadMessageBox(box);
    }
    return seen;
}

SeenBox AnswerMessageBox(HWND box) {
    SeenBox seen = WaitForBoxText(box, BOX_TEXT_TIMEOUT_MS);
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
    stop_ = true;
    thread_.join();
}

std::vector<SeenBox> MessageBoxCloser::Boxes() {
    std::lock_guard<std::mutex> guard(mutex_);
    return boxes_;
}

void MessageBoxCloser::Watch() {
    while (!stop_) {
        HWND box = WaitForMessageBox(GetCurrentProcessId(), 50);
        if (!box)
            continue;
        // Recorded before it is answered: once the box is gone, the code that
        // showed it runs on and may ask for the record at once.
        {
            SeenBox seen = WaitForBoxText(box, BOX_TEXT_TIMEOUT_MS);
            std::lock_guard<std::mutex> guard(mutex_);
            boxes_.push_back(seen);
        }
        PostMessageA(box, WM_COMMAND, IDOK, 0);
        // Wait for the box to go before looking for the next one.
        for (int i = 0; i < 100 && !TopWindowsOf(GetCurrentProcessId(), MESSAGE_BOX_CLASS).empty();
             ++i)
            Sleep(20);
    }
}
