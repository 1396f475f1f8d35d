#include "ui/lock_tabs.h"

#include "core/controls.h"
#include "ui/main_window.h"

void InsertInitialTabs() {}
void ShowLockPage(DeviceLock&) {}
void ShowWelcomePage() {}
bool AddLockTab(LPARAM) {
    return false;
}
void CloseLockTab() {}
void OnTabSelChanging() {}
void OnTabSelChange() {}
void DrawTab(const DRAWITEMSTRUCT&) {}
void DrawCloseButton(const DRAWITEMSTRUCT&) {}
