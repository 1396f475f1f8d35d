// The one bounded wait of the tests: a condition asked again and again.
#pragma once

#include <functional>

// Asks done() until it is true or timeoutMs have passed, and returns its last
// answer. Between two questions it sleeps, 1 ms at first and at most 20 ms,
// so that a quick change is seen at once and a long wait costs little.
bool WaitUntil(const std::function<bool()>& done, int timeoutMs);

// The same with between() run between two questions instead of the sleep,
// for a wait that must keep a message loop turning.
bool WaitUntil(const std::function<bool()>& done, int timeoutMs,
               const std::function<void()>& between);
