// Started once per Wine session by tools/wine-run --keep: it holds the
// session's desktop open between test programs, so that each program does
// not wait for the desktop process to start again. It shows no window, says
// on its output whether the desktop came up (the runner waits for that line)
// and ends with the session.
#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    // Attaches this process to the desktop, which starts the desktop process
    // and waits until it is up.
    bool up = GetDesktopWindow() != nullptr;
    const char* line = up ? "desktop up\r\n" : "no desktop\r\n";
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), line, lstrlenA(line), &written, nullptr);
    if (!up)
        return 1;
    for (;;)
        Sleep(INFINITE);
}
