/*
 * Cuts the running exe's full path before its last backslash, leaving its folder.
 */
#include "tests/support/own_directory.h"

#include <windows.h>

std::string OwnDirectory() {
    char path[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, path, sizeof path);
    std::string directory = path;
    return directory.substr(0, directory.rfind('\\'));
}
