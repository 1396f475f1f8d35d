// Started once per Wine session by tools/wine-run --keep: it holds the
// session's desktop open between test programs, so that each program does
// not wait for the desktop process to start again. It shows no window and
// ends with the session.
#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    // Attaches this process to the desktop, which starts the desktop process.
    GetDesktopWindow();
    for (;;)
        Sleep(INFINITE);
}
