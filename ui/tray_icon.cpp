#include "ui/tray_icon.h"

void AddTrayIcon() {}
void RemoveTrayIcon() {}
void OnTaskbarCreated() {}
void CreateTrayMenu() {}
void DestroyTrayMenu() {}
void OnTrayIcon(HWND, LPARAM) {}
void OnMenuCommand(UINT) {}
bool OnSysCommand(HWND, WPARAM) {
    return false;
}
