// Commands from scripts: "Kestrune.exe /mute" and its kin, started while
// Kestrune runs, hand their command to the running one in a WM_COPYDATA of
// this format and end with the state it answers. The running one acts on a
// message only when all of it is as below; anything else is answered 0.
#pragma once

#include <windows.h>

#include "core/message_result.h"

enum ScriptCommand : DWORD {
    NO_SCRIPT_COMMAND,
    SCRIPT_MUTE,   // every mute lock held muted
    SCRIPT_UNMUTE, // every mute lock held unmuted
    SCRIPT_TOGGLE, // what the mute key does
    SCRIPT_STATUS, // nothing: the state alone
    SCRIPT_COMMAND_COUNT
};

// The exit status of a command, and the line it writes.
enum CommandStatus : DWORD {
    STATUS_MUTED,
    STATUS_UNMUTED,
    STATUS_NO_MUTE_LOCK,
    STATUS_NOT_RUNNING,
    // The devices did not take the state.
    STATUS_REFUSED,
    COMMAND_STATUS_COUNT
};

// COPYDATASTRUCT::dwData of a command ("KSCM"), and the same tag again at
// the start of its data, which is one ScriptCommandData and nothing more.
const ULONG_PTR SCRIPT_COMMAND_TAG = 0x4B53434D;
struct ScriptCommandData {
    DWORD tag;
    DWORD command; // a ScriptCommand other than NO_SCRIPT_COMMAND
};

// The running Kestrune's answer to a command it took: the status after the
// command, plus one, so that 0 stays the answer to anything not taken.
// STATUS_NOT_RUNNING is never answered.
inline LRESULT AnswerFor(CommandStatus status) {
    return static_cast<LRESULT>(status) + 1;
}

// The command that a WM_COPYDATA carries, or NO_SCRIPT_COMMAND when it is not
// a command of this format.
ScriptCommand ScriptCommandOf(const COPYDATASTRUCT* data);

// WM_COPYDATA: a command is carried out and answered with AnswerFor the
// status after it; anything else is answered 0 and not acted on.
MessageResult OnCopyData(const COPYDATASTRUCT* data);
