#include "core/modal_loop.h"

namespace {

// How many modal loops run now, and who is told when the first begins and
// the last ends.
struct {
    int running;
    const ModalLoopWatch* watch;
} modalLoops = {};

void TellWatch() {
    if (modalLoops.watch)
        modalLoops.watch->changed();
}

} // namespace

void SetModalLoopWatch(const ModalLoopWatch* watch) {
    modalLoops.watch = watch;
}

void EnterModalLoop() {
    if (modalLoops.running++ == 0)
        TellWatch();
}

void LeaveModalLoop() {
    if (modalLoops.running == 0)
        return;
    if (--modalLoops.running == 0)
        TellWatch();
}

bool InModalLoop() {
    return modalLoops.running > 0;
}

void LockAddedInModalLoop() {
    if (modalLoops.running > 0)
        TellWatch();
}

int PollingMessageBox(HWND owner, const char* text, const char* caption, UINT type) {
    EnterModalLoop();
    int answer = MessageBoxA(owner, text, caption, type);
    LeaveModalLoop();
    return answer;
}
