/*
 * Both waits end in one polling loop on the tick count; the short form supplies it with a growing
 * sleep, while the clock class only notes when a look first succeeded.
 */
#include "tests/support/waits.h"

#include <windows.h>
#include <stdio.h>

namespace {

const DWORD LONGEST_PAUSE_MS = 20;

} // namespace

bool WaitUntil(const std::function<bool()>& done, int timeoutMs) {
    DWORD pause = 1;
    return WaitUntil(done, timeoutMs, [&] {
        Sleep(pause);
        // Doubles up to the cap: 1, 2, 4, 8, 16, then 20 ms.
        pause = pause * 2 < LONGEST_PAUSE_MS ? pause * 2 : LONGEST_PAUSE_MS;
    });
}

bool WaitUntil(const std::function<bool()>& done, int timeoutMs,
               const std::function<void()>& between) {
    DWORD start = GetTickCount();
    while (!done()) {
        // Unsigned subtraction keeps the elapsed time right across the tick count's wrap; the last
        // question catches a change made during the final pause.
        if (GetTickCount() - start >= static_cast<DWORD>(timeoutMs))
            return done();
        between();
    }
    return true;
}

bool TimeUntilHeld::Seen(bool held) {
    if (held && ms_ == NOT_HELD)
        ms_ = GetTickCount() - start_;
    return held;
}

DWORD TimeUntilHeld::Report(const char* cause) const {
    if (ms_ == NOT_HELD)
        printf("not held after %s\n", cause);
    else
        printf("held %lu ms after %s\n", static_cast<unsigned long>(ms_), cause);
    return ms_;
}
