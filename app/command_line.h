// The arguments Kestrune takes: only the switch that keeps its window in the
// tray at start, as a start at sign-in wants.
#pragma once

// Whether "/tray" or "-tray", in any letter case, stands among the blank-
// separated arguments. Every other argument is ignored.
bool StartsInTray(const char* arguments);
