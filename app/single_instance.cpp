#include "app/single_instance.h"

#include "core/scope_guards.h"

namespace {

// One per sign-in session, like the windows it guards.
const char START_UP_MUTEX_NAME[] = "Local\\Kestrune start-up";
// Far longer than a start takes; a start that hangs holding it must not keep
// every later start waiting for ever.
const DWORD START_UP_WAIT_MS = 10000;

} // namespace

HANDLE EnterStartUp() {
    KernelHandle startUp(CreateMutexA(nullptr, FALSE, START_UP_MUTEX_NAME));
    if (!startUp)
        return nullptr;
    DWORD waited = WaitForSingleObject(startUp, START_UP_WAIT_MS);
    // WAIT_ABANDONED: the holder ended without releasing it; ours now.
    if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED)
        return startUp.Release();
    // Not ours after all: go on as if there were no such lock.
    return nullptr;
}

void LeaveStartUp(HANDLE startUp) {
    if (!startUp)
        return;
    ReleaseMutex(startUp);
    CloseHandle(startUp);
}
