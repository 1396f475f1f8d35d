// Time put forward for the program's code that runs inside a test process,
// so that the paces of minutes and hours can be tested in a moment.
#pragma once

#include <windows.h>

// While it lives, the tick count that this program's code reads (through
// its GetTickCount import) is put forward by what Forward() has added.
class ClockAhead {
  public:
    ClockAhead();
    ~ClockAhead();
    ClockAhead(const ClockAhead&) = delete;
    ClockAhead& operator=(const ClockAhead&) = delete;
    // False when the import could not be redirected.
    bool Installed() const { return slot_ != nullptr; }
    void Forward(DWORD ms);

  private:
    void** slot_ = nullptr;
};
