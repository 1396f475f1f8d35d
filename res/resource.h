#pragma once

// Shared by kestrune.rc; the numbers end up in the executable's version resource.
#define KESTRUNE_VERSION_MAJOR 1
#define KESTRUNE_VERSION_MINOR 3
