// The entry point: start-up, the main loop until WM_QUIT, the end. Every
// exit status is 0 but the one WM_QUIT carries (also 0), and a script's
// command's, which is the state the running Kestrune answers.
#include <windows.h>

#include "app/command_line.h"
#include "app/program.h"
#include "app/script_client.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR arguments, int) {
    // A command is told to the running Kestrune; this start shows nothing,
    // looks at no device and ends with the answer.
    ScriptCommand command = ScriptCommandIn(arguments);
    if (command != NO_SCRIPT_COMMAND) {
        CommandStatus status = SendScriptCommand(command);
        WriteStatusLine(status);
        return static_cast<int>(status);
    }
    if (StartProgram(arguments) != PROGRAM_STARTED)
        return 0;
    // Once WM_QUIT has been retrieved, that pass is completed and the loop
    // ends with its exit code.
    int status = 0;
    while (!RunLoopPass(&status)) {
    }
    EndProgram();
    return status;
}
