#include "tests/support/waits.h"

#include <windows.h>

namespace {

const DWORD LONGEST_PAUSE_MS = 20;

} // namespace

bool WaitUntil(const std::function<bool()>& done, int timeoutMs) {
    DWORD pause = 1;
    return WaitUntil(done, timeoutMs, [&] {
        Sleep(pause);
        pause = pause * 2 < LONGEST_PAUSE_MS ? pause * 2 : LONGEST_PAUSE_MS;
    });
}

bool WaitUntil(const std::function<bool()>& done, int timeoutMs,
               const std::function<void()>& between) {
    DWORD start = GetTickCount();
    while (!done()) {
        if (GetTickCount() - start >= static_cast<DWORD>(timeoutMs))
            return done();
        between();
    }
    return true;
}
