// Where a test program finds the files it copies (Kestrune.exe, the
// simulated winmm.dll, mixsim.exe): the folder of its own exe.
#pragma once

#include <string>

// The folder of this process's exe, without a trailing backslash.
std::string OwnDirectory();
