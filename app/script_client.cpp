#include "app/script_client.h"

#include "core/process_handles.h"

namespace {

const char* const STATUS_LINES[COMMAND_STATUS_COUNT] = {"muted", "unmuted", "no mute lock",
                                                        "not running", "refused"};

bool WriteLine(HANDLE output, const char* line) {
    DWORD written = 0;
    return output && output != INVALID_HANDLE_VALUE &&
           WriteFile(output, line, lstrlenA(line), &written, nullptr) &&
           WriteFile(output, "\r\n", 2, &written, nullptr);
}

} // namespace

CommandStatus SendScriptCommand(ScriptCommand command) {
    HWND running = FindWindowA(PRODUCT_NAME, nullptr);
    if (!running)
        return STATUS_NOT_RUNNING;
    ScriptCommandData payload = {static_cast<DWORD>(SCRIPT_COMMAND_TAG), command};
    COPYDATASTRUCT data = {SCRIPT_COMMAND_TAG, sizeof payload, &payload};
    DWORD_PTR answer = 0;
    // A hung Kestrune must not hang the script.
    if (!SendMessageTimeoutA(running, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data),
                             SMTO_ABORTIFHUNG, SCRIPT_ANSWER_TIMEOUT_MS, &answer) ||
        answer == 0 || answer > COMMAND_STATUS_COUNT)
        return STATUS_NOT_RUNNING;
    return static_cast<CommandStatus>(answer - 1);
}

const char* StatusLine(CommandStatus status) {
    return STATUS_LINES[status < COMMAND_STATUS_COUNT ? status : STATUS_NOT_RUNNING];
}

void WriteStatusLine(CommandStatus status) {
    const char* line = StatusLine(status);
    if (WriteLine(GetStdHandle(STD_OUTPUT_HANDLE), line))
        return;
    // A windowed program started from a console has no standard output of
    // its own: the line goes to that console. (One that has a console
    // already keeps it, and the attach fails.)
    AttachConsole(ATTACH_PARENT_PROCESS);
    HANDLE console =
        CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    if (console == INVALID_HANDLE_VALUE)
        return;
    WriteLine(console, line);
    CloseHandle(console);
}
