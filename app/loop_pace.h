// When the main loop runs its mute poll, and how long it may wait for
// messages meanwhile: decisions over the ticks of a monotonic counter, kept
// apart from the clock and the loop that carry them out.
#pragma once

#include <windows.h>

struct PollSchedule {
    // The active locks at the last pass; with none no poll is scheduled.
    int locks;
    // The counter value from which the next poll is due.
    long long due;
};

// Whether the pass with `locks` active locks polls at `now`: never without
// an active lock; at once when more locks are active than at the last pass
// (a lock just activated leaves its mute switch to the poll); else once the
// pace has gone by.
bool PollIsDue(const PollSchedule& schedule, int locks, long long now);

// Records the pass: its active locks and, when it polled, the next poll one
// pace (paceTicks) after `now`.
void RecordPass(PollSchedule& schedule, int locks, bool polled, long long now, long long paceTicks);

// Until when a drain of the queue that began at `drainStart` may go on: the
// next poll's due time, or with no poll scheduled one pace (paceTicks) after
// the drain began, so that a lock activated in it is polled even while
// messages keep coming. A drain is never longer than that, whatever comes.
long long DrainDeadline(const PollSchedule& schedule, long long drainStart, long long paceTicks);

// How long the loop may wait for messages after the pass: until the next
// poll, rounded up to whole milliseconds so that the wait does not end just
// before it; INFINITE while no lock is active.
DWORD WaitBeforePollMs(const PollSchedule& schedule, long long now, long long ticksPerSecond);
