/*
 * Points the GetTickCount import slot at a function that adds a shared offset to the real count,
 * until destruction.
 */
#include "tests/support/clock_ahead.h"

#include "tests/support/import_patch.h"

namespace {

using TickCall = DWORD(WINAPI*)();

struct {
    TickCall real;
    DWORD ahead;
} clockAhead = {};

DWORD WINAPI AheadTickCount() {
    return clockAhead.real() + clockAhead.ahead;
}

} // namespace

ClockAhead::ClockAhead() {
    slot_ = FindImportSlot("kernel32.dll", "GetTickCount");
    if (!slot_)
        return;
    // Saved before the slot changes, because AheadTickCount calls through it and the destructor
    // restores it.
    clockAhead.real = reinterpret_cast<TickCall>(*slot_);
    clockAhead.ahead = 0;
    WriteSlot(slot_, reinterpret_cast<void*>(AheadTickCount));
}

ClockAhead::~ClockAhead() {
    if (slot_)
        WriteSlot(slot_, reinterpret_cast<void*>(clockAhead.real));
}

void ClockAhead::Forward(DWORD ms) {
    clockAhead.ahead += ms;
}
