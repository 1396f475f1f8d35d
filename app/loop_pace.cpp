/*
 * Decides by counter ticks when the mute poll runs and how long to wait; RecordPass updates the
 * schedule the others read.
 */
#include "app/loop_pace.h"

bool PollIsDue(const PollSchedule& schedule, int locks, long long now) {
    if (locks <= 0)
        return false;
    return locks > schedule.locks || now >= schedule.due;
}

void RecordPass(PollSchedule& schedule, int locks, bool polled, long long now,
                long long paceTicks) {
    schedule.locks = locks > 0 ? locks : 0;
    // A pass without a poll keeps the due time, so frequent messages cannot postpone it.
    if (polled)
        schedule.due = now + paceTicks;
}

long long DrainDeadline(const PollSchedule& schedule, long long drainStart, long long paceTicks) {
    return schedule.locks > 0 ? schedule.due : drainStart + paceTicks;
}

DWORD WaitBeforePollMs(const PollSchedule& schedule, long long now, long long ticksPerSecond) {
    if (schedule.locks <= 0)
        return INFINITE;
    // Without a counter (it never fails from Windows XP on) a pass polls
    // every millisecond.
    if (ticksPerSecond <= 0)
        return 1;
    long long left = schedule.due - now;
    if (left <= 0)
        return 0;
    // At 10000000 ticks a second, 15001 ticks left give 2 ms; truncation would give 1.
    return static_cast<DWORD>((left * 1000 + ticksPerSecond - 1) / ticksPerSecond);
}
