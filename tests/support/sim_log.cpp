/*
 * Reads the simulated mixer's call log from a sequence number on and filters the events by call,
 * process or device. The filters go through SimEventsSince, which hands ReadSimLog its own copy of
 * the number, so only a direct caller of ReadSimLog has its position moved on.
 */
#include "tests/support/sim_log.h"

std::vector<SimEvent> ReadSimLog(unsigned long long* next, bool* lost) {
    std::vector<SimEvent> events;
    if (lost)
        *lost = false;
    SimEvent event;
    // The number the next event should carry: asked for 5 and handed 8, the reader has missed 5 to
    // 7, so *lost turns true.
    unsigned long long asked = *next;
    while (SimLogNext(next, &event)) {
        // The log hands out the oldest call it still holds.
        if (event.sequence > asked && lost)
            *lost = true;
        events.push_back(event);
        asked = *next;
    }
    return events;
}

std::vector<SimEvent> SimEventsSince(unsigned long long from) {
    return ReadSimLog(&from);
}

std::vector<SimEvent> SimWritesSince(unsigned long long from, DWORD processId) {
    std::vector<SimEvent> writes;
    for (const SimEvent& event : SimEventsSince(from))
        if (event.call == SIM_CALL_SET_CONTROL_DETAILS &&
            (processId == 0 || event.processId == processId))
            writes.push_back(event);
    return writes;
}

// A device appears once for each matching call, so repeats stay in the list.
std::vector<int> DevicesOpenedOrWritten(unsigned long long from, DWORD processId) {
    std::vector<int> devices;
    for (const SimEvent& event : SimEventsSince(from))
        if (event.processId == processId &&
            (event.call == SIM_CALL_OPEN || event.call == SIM_CALL_SET_CONTROL_DETAILS))
            devices.push_back(event.device);
    return devices;
}

int CallsSince(unsigned long long from, DWORD processId, int call, int device) {
    int calls = 0;
    for (const SimEvent& event : SimEventsSince(from))
        calls += event.processId == processId && event.call == call &&
                 (device < 0 || event.device == device);
    return calls;
}
