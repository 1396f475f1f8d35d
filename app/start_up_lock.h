// Keeps two starts at the same moment from both finding no running window
// and both staying.
#pragma once

#include <windows.h>

// For the life of a scope: waits (a bounded time) until no other start of
// the program is between its look for a running window and the creation of
// its own, and lets the next one go when this start has its window or has
// decided not to make one.
class StartUpLock {
  public:
    StartUpLock();
    ~StartUpLock();
    StartUpLock(const StartUpLock&) = delete;
    StartUpLock& operator=(const StartUpLock&) = delete;

  private:
    HANDLE startUp_;
};
