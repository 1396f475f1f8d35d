// A start with a command word: the command goes to the running Kestrune,
// whose answer becomes this process's exit status and its one line. Nothing
// of the program's own start runs: no device is looked at, no window made.
#pragma once

#include "tray/script_commands.h"

// How long the running Kestrune is given to answer. One that answers
// messages does so in milliseconds, also while a box of its own is open; one
// that does not within this time counts as not running.
const UINT SCRIPT_ANSWER_TIMEOUT_MS = 5000;

// Sends the command to the running Kestrune's main window and returns the
// status it answers; STATUS_NOT_RUNNING when there is none, when it does not
// answer in time, or when its answer is not one of a command it took.
CommandStatus SendScriptCommand(ScriptCommand command);

// The status's line: "muted", "unmuted", "no mute lock", "not running" or
// "refused".
const char* StatusLine(CommandStatus status);

// Writes the line, with CR LF, to standard output where that leads
// somewhere (a file, a pipe), else to the console of the program that
// started this one, if it has one; else nowhere.
void WriteStatusLine(CommandStatus status);
