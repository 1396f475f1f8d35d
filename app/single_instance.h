// Keeps two starts at the same moment from both finding no running window
// and both staying.
#pragma once

#include <windows.h>

// Waits (a bounded time) until no other start of the program is between
// its look for a running window and the creation of its own. Returns what
// LeaveStartUp must be given.
HANDLE EnterStartUp();

// This start has its window, or has decided not to make one.
void LeaveStartUp(HANDLE startUp);

// Entered for the life of a scope.
class StartUpLock {
  public:
    StartUpLock() : startUp_(EnterStartUp()) {}
    ~StartUpLock() { LeaveStartUp(startUp_); }
    StartUpLock(const StartUpLock&) = delete;
    StartUpLock& operator=(const StartUpLock&) = delete;

  private:
    HANDLE startUp_;
};
