#include "ui/tray_icon.h"

// The program has no tray icon yet.
void AddTrayIcon() {}
