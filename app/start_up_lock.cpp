#include "app/start_up_lock.h"

#include "core/scope_guards.h"

namespace {

// One per sign-in session, like the windows it guards.
const char START_UP_MUTEX_NAME[] = "Local\\Kestrune start-up";
// Far longer than a start takes; a start that hangs holding it must not keep
// every later start waiting for ever.
const DWORD START_UP_WAIT_MS = 10000;

} // namespace

StartUpLock::StartUpLock() : startUp_(nullptr) {
    KernelHandle startUp(CreateMutexA(nullptr, FALSE, START_UP_MUTEX_NAME));
    if (!startUp)
        return;
    DWORD waited = WaitForSingleObject(startUp, START_UP_WAIT_MS);
    // WAIT_ABANDONED: the holder ended without releasing it; ours now. Not
    // ours after all: go on as if there were no such lock.
    if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED)
        startUp_ = startUp.Release();
}

StartUpLock::~StartUpLock() {
    if (!startUp_)
        return;
    ReleaseMutex(startUp_);
    CloseHandle(startUp_);
}
