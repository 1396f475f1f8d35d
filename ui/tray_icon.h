// The icon in the notification area.
#pragma once

void AddTrayIcon();
