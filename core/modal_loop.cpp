#include "core/modal_loop.h"

namespace {

int modalLoops = 0;
const ModalLoopWatch* loopWatch = nullptr;

} // namespace

void SetModalLoopWatch(const ModalLoopWatch* watch) {
    loopWatch = watch;
}

void EnterModalLoop() {
    if (modalLoops++ == 0 && loopWatch)
        loopWatch->firstBegins();
}

void LeaveModalLoop() {
    if (modalLoops == 0)
        return;
    if (--modalLoops == 0 && loopWatch)
        loopWatch->lastEnded();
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
