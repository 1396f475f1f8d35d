// config.ini beside the executable: the configured locks.
#pragma once

// Reads the configured locks at start-up and asks the main window to add them.
void LoadConfig();
// Writes every active lock back at the orderly end of the program.
void SaveConfig();
