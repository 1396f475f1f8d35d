// The entry point: start-up, the main loop until WM_QUIT, the end. Every
// exit status is 0 but the one WM_QUIT carries (also 0).
#include <windows.h>

#include "app/program.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR arguments, int) {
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
