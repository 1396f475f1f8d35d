// The simulated mixer's log of calls, as the tests read it.
#pragma once

#include <windows.h>

#include <vector>

#include "sim/sim_mixer.h"

// The calls logged from sequence number `from` on, oldest first.
std::vector<SimEvent> SimEventsSince(unsigned long long from);

// The control writes among them; only those of one process when processId is
// not 0.
std::vector<SimEvent> SimWritesSince(unsigned long long from, DWORD processId = 0);

// The devices that a process opened or wrote from `from` on, in call order.
std::vector<int> DevicesOpenedOrWritten(unsigned long long from, DWORD processId);

// How many calls of one kind (a SimCall) a process made from `from` on, on
// one device (-1: on any).
int CallsSince(unsigned long long from, DWORD processId, int call, int device = -1);

// For a reader that goes on where it left off: reads from *next on, moves
// *next past what it read, and tells in *lost (when given) whether the log
// had already dropped calls that the reader had not seen.
std::vector<SimEvent> ReadSimLog(unsigned long long* next, bool* lost = nullptr);
