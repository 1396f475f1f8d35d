#include "config/config_file.h"

// No lock can exist yet, so there is nothing to load or save.
void LoadConfig() {}
void SaveConfig() {}
