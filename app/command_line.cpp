#include "app/command_line.h"

#include <string.h>

namespace {

const char TRAY_SWITCH[] = "tray";

// The command words, at the index of their command.
const char* const COMMAND_WORDS[] = {nullptr, "mute", "unmute", "toggle", "status"};

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// Whether the argument of that length is the word behind "/" or "-".
bool IsSwitch(const char* argument, size_t length, const char* word) {
    return length == strlen(word) + 1 && (argument[0] == '/' || argument[0] == '-') &&
           _strnicmp(argument + 1, word, length - 1) == 0;
}

// The index in `words` of the first argument that is one of them as a
// switch; 0 when none is (words[0] is never matched).
int FirstSwitch(const char* arguments, const char* const* words, int count) {
    if (!arguments)
        return 0;
    const char* p = arguments;
    while (*p) {
        while (IsBlank(*p))
            ++p;
        const char* argument = p;
        while (*p && !IsBlank(*p))
            ++p;
        size_t length = static_cast<size_t>(p - argument);
        for (int i = 1; i < count; ++i)
            if (IsSwitch(argument, length, words[i]))
                return i;
    }
    return 0;
}

} // namespace

bool StartsInTray(const char* arguments) {
    const char* const words[] = {nullptr, TRAY_SWITCH};
    return FirstSwitch(arguments, words, 2) != 0;
}

ScriptCommand ScriptCommandIn(const char* arguments) {
    return static_cast<ScriptCommand>(FirstSwitch(arguments, COMMAND_WORDS, SCRIPT_COMMAND_COUNT));
}
