// The one bounded wait of the tests: a condition asked again and again.
#pragma once

#include <windows.h>

#include <functional>

// Asks done() until it is true or timeoutMs have passed, and returns its last
// answer. Between two questions it sleeps, 1 ms at first and at most 20 ms,
// so that a quick change is seen at once and a long wait costs little.
bool WaitUntil(const std::function<bool()>& done, int timeoutMs);

// The same with between() run between two questions instead of the sleep,
// for a wait that must keep a message loop turning.
bool WaitUntil(const std::function<bool()>& done, int timeoutMs,
               const std::function<void()>& between);

// How soon a lock holds its device after a cause (a plug, a notice, a wake):
// made just before the cause, it starts its clock, and stops it the first
// time a look at the device that it is given says held, whichever wait or
// loop looks.
class TimeUntilHeld {
  public:
    static constexpr DWORD NOT_HELD = 0xFFFFFFFF;
    TimeUntilHeld() : start_(GetTickCount()) {}
    // Hands the look on; the first that says held stops the clock.
    bool Seen(bool held);
    // From the start to that first look; NOT_HELD while none said held.
    DWORD Ms() const { return ms_; }
    // Prints "held N ms after CAUSE" (or that it was not), for the run's
    // log; returns Ms().
    DWORD Report(const char* cause) const;

  private:
    DWORD start_;
    DWORD ms_ = NOT_HELD;
};
