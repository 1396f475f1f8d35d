#include "ui/main_window.h"

namespace {

void OnDestroy() {
    PostQuitMessage(0);
}

} // namespace

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Handled messages still go to the default procedure, except those that
    // answer 0 themselves.
    switch (message) {
    case WM_CREATE:
        return 0;
    case WM_DESTROY:
        OnDestroy();
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}
