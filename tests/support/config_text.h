// The bytes of a well-formed config.ini, as the tests write one for the
// program and as the program's save writes one that started as the default.
#pragma once

#include <string>
#include <vector>

// The 32 bytes of the config.ini the program makes at its first start.
const char DEFAULT_CONFIG_TEXT[] = "[default]\r\nconfiguredLocks=0\r\n\r\n";

// One lock section.
struct LockSettings {
    std::string deviceName;
    bool volEnabled;
    int volume; // percent
    bool muteEnabled;
    bool mute;
};

// [default] with the count, then the locks as sections 1 to N in order.
std::string ConfigText(const std::vector<LockSettings>& locks, int configuredLocks);
// The same, counting every lock.
std::string ConfigText(const std::vector<LockSettings>& locks);

// A config text with one more line in section "default", after the count.
std::string WithDefaultLine(const std::string& config, const std::string& line);
