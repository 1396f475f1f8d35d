// Redirecting a function that this executable imports by name, so that the
// program code linked into a test calls the test's stand-in instead.
#pragma once

#include <windows.h>

// The import address slot of a function imported by name into this
// executable, which the statically linked program code calls through; null
// when it imports no such function.
void** FindImportSlot(const char* dll, const char* function);

// Writes a function address into an import slot.
void WriteSlot(void** slot, void* value);
