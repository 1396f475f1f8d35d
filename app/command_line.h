// The arguments Kestrune takes: the switch that keeps its window in the tray
// at start, as a start at sign-in wants, and the command words of scripts,
// which tell the running Kestrune and start nothing.
#pragma once

#include "tray/script_commands.h"

// Whether "/tray" or "-tray", in any letter case, stands among the blank-
// separated arguments. Every other argument is ignored.
bool StartsInTray(const char* arguments);

// The first of "/mute", "/unmute", "/toggle" and "/status" (or with "-", in
// any letter case) that stands among the arguments as a whole argument;
// NO_SCRIPT_COMMAND when none does.
ScriptCommand ScriptCommandIn(const char* arguments);
