#include "core/modal_loop.h"

#include "core/process_handles.h"

namespace {

int modalLoops = 0;

} // namespace

void EnterModalLoop() {
    if (modalLoops++ == 0)
        SetTimer(mainWindow, MODAL_POLL_TIMER, MODAL_POLL_MS, nullptr);
}

void LeaveModalLoop() {
    if (modalLoops == 0)
        return;
    // A tick already queued is ignored once no modal loop runs.
    if (--modalLoops == 0)
        KillTimer(mainWindow, MODAL_POLL_TIMER);
}

bool InModalLoop() {
    return modalLoops > 0;
}

int PollingMessageBox(HWND owner, const char* text, const char* caption, UINT type) {
    EnterModalLoop();
    int answer = MessageBoxA(owner, text, caption, type);
    LeaveModalLoop();
    return answer;
}
