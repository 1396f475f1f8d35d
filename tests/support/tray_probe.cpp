#include "tests/support/tray_probe.h"

#include <shellapi.h>

namespace {

using NotifyIconCall = BOOL(WINAPI*)(DWORD, PNOTIFYICONDATAA);

// The shell's own entry, past this executable's import of it: a test that
// records or stands in for the program's calls must not see the probe's. A
// test program that imports nothing of the shell has it loaded here, for
// the rest of its life.
BOOL AskShell(DWORD message, NOTIFYICONDATAA* icon) {
    HMODULE shell = GetModuleHandleA("shell32.dll");
    if (!shell)
        shell = LoadLibraryA("shell32.dll");
    NotifyIconCall notify = reinterpret_cast<NotifyIconCall>(
        reinterpret_cast<void*>(GetProcAddress(shell, "Shell_NotifyIconA")));
    return notify && notify(message, icon);
}

// A record that names the icon and nothing else.
NOTIFYICONDATAA NamedIcon(HWND window, UINT id) {
    NOTIFYICONDATAA icon = {};
    icon.cbSize = NOTIFYICONDATAA_V3_SIZE;
    icon.hWnd = window;
    icon.uID = id;
    return icon;
}

} // namespace

bool IconInTray(HWND window, UINT id) {
    NOTIFYICONDATAA probe = NamedIcon(window, id);
    return AskShell(NIM_MODIFY, &probe) != FALSE;
}

bool DropIconFromTray(HWND window, UINT id) {
    NOTIFYICONDATAA icon = NamedIcon(window, id);
    return AskShell(NIM_DELETE, &icon) != FALSE;
}
