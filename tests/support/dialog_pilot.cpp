// Reads and presses another program's dialogs as its user would, for the
// checks driven from Linux (the installer's pages and its message box):
//   dialog_pilot texts CAPTION          the texts of the visible controls of
//                                       every visible top-level window with
//                                       CAPTION (trailing blanks aside), one
//                                       a line
//   dialog_pilot press CAPTION BUTTON   clicks the visible, enabled button
//                                       BUTTON (its text, "&" included) of a
//                                       window with CAPTION
// Exits 0 when it found what it was asked for, 1 when not (yet), 2 on a
// wrong command line.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/window_reading.h"

namespace {

// Trailing blanks do not count: an installer's caption may end in one.
std::string Trimmed(std::string text) {
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

struct CaptionSearch {
    std::string caption;
    std::vector<HWND> found;
};

BOOL CALLBACK AddIfCaptioned(HWND window, LPARAM searched) {
    auto* search = reinterpret_cast<CaptionSearch*>(searched);
    if (IsWindowVisible(window) && Trimmed(WindowText(window)) == search->caption)
        search->found.push_back(window);
    return TRUE;
}

std::vector<HWND> VisibleWindowsCaptioned(const char* caption) {
    CaptionSearch search{caption, {}};
    EnumWindows(AddIfCaptioned, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

BOOL CALLBACK AddIfVisible(HWND control, LPARAM list) {
    if (IsWindowVisible(control))
        reinterpret_cast<std::vector<HWND>*>(list)->push_back(control);
    return TRUE;
}

std::vector<HWND> VisibleControls(HWND window) {
    std::vector<HWND> controls;
    EnumChildWindows(window, AddIfVisible, reinterpret_cast<LPARAM>(&controls));
    return controls;
}

int PrintTexts(const char* caption) {
    std::vector<HWND> windows = VisibleWindowsCaptioned(caption);
    for (HWND window : windows)
        for (HWND control : VisibleControls(window)) {
            std::string text = WindowText(control);
            if (!text.empty())
                std::printf("%s\n", text.c_str());
        }
    return windows.empty() ? 1 : 0;
}

int Press(const char* caption, const char* button) {
    for (HWND window : VisibleWindowsCaptioned(caption))
        for (HWND control : VisibleControls(window))
            if (ClassName(control) == "Button" && IsWindowEnabled(control) &&
                WindowText(control) == button) {
                // Posted: the click runs in the dialog's own thread, and a
                // dialog that goes on to wait holds nothing up here.
                PostMessageA(control, BM_CLICK, 0, 0);
                return 0;
            }
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "texts") == 0)
        return PrintTexts(argv[2]);
    if (argc == 4 && std::strcmp(argv[1], "press") == 0)
        return Press(argv[2], argv[3]);
    std::fprintf(stderr, "usage: dialog_pilot texts CAPTION | press CAPTION BUTTON\n");
    return 2;
}
