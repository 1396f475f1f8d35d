/*
 * Checks a WM_COPYDATA message, carries out the command in it and answers with the state the
 * devices read afterwards. A message that fails a check is answered 0 before any lock or device is
 * touched.
 */
#include "tray/script_commands.h"

#include "tray/held_mute.h"
#include "tray/mute_answer.h"
#include "tray/mute_key.h"
#include "tray/tray_icon.h"

namespace {

CommandStatus StatusOf(MuteAnswer answer) {
    switch (answer) {
    case MUTE_ANSWER_MUTED: return STATUS_MUTED;
    case MUTE_ANSWER_UNMUTED: return STATUS_UNMUTED;
    case MUTE_ANSWER_REFUSED: return STATUS_REFUSED;
    default: return STATUS_NO_MUTE_LOCK;
    }
}

} // namespace

ScriptCommand ScriptCommandOf(const COPYDATASTRUCT* data) {
    // Any process may send any data: every part of it is looked at.
    if (!data || data->dwData != SCRIPT_COMMAND_TAG || data->cbData != sizeof(ScriptCommandData) ||
        !data->lpData)
        return NO_SCRIPT_COMMAND;
    const ScriptCommandData* command = static_cast<const ScriptCommandData*>(data->lpData);
    if (command->tag != SCRIPT_COMMAND_TAG || command->command == NO_SCRIPT_COMMAND ||
        command->command >= SCRIPT_COMMAND_COUNT)
        return NO_SCRIPT_COMMAND;
    return static_cast<ScriptCommand>(command->command);
}

MessageResult OnCopyData(const COPYDATASTRUCT* data) {
    switch (ScriptCommandOf(data)) {
    case NO_SCRIPT_COMMAND: return ANSWER_ZERO;
    case SCRIPT_MUTE: SetHeldMute(true); break;
    case SCRIPT_UNMUTE: SetHeldMute(false); break;
    case SCRIPT_TOGGLE:
        ToggleHeldMute();
        RefreshTrayState();
        break;
    // SCRIPT_STATUS lands here: it changes nothing and goes on to the answer.
    default: break;
    }
    // Read after the command, so the answer reflects what the devices took: STATUS_MUTED, which is
    // 0, goes back as 1.
    return AnswerWith(AnswerFor(StatusOf(CurrentMuteAnswer())));
}
