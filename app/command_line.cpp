#include "app/command_line.h"

#include <string.h>

namespace {

const char TRAY_SWITCH[] = "tray";
const size_t TRAY_SWITCH_LENGTH = sizeof TRAY_SWITCH - 1;

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

} // namespace

bool StartsInTray(const char* arguments) {
    if (!arguments)
        return false;
    const char* p = arguments;
    while (*p) {
        while (IsBlank(*p))
            ++p;
        const char* argument = p;
        while (*p && !IsBlank(*p))
            ++p;
        size_t length = static_cast<size_t>(p - argument);
        if (length == TRAY_SWITCH_LENGTH + 1 && (argument[0] == '/' || argument[0] == '-') &&
            _strnicmp(argument + 1, TRAY_SWITCH, TRAY_SWITCH_LENGTH) == 0)
            return true;
    }
    return false;
}
