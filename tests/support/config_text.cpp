/*
 * Builds config text with CRLF line ends; WithDefaultLine splices one more line into such a text.
 */
#include "tests/support/config_text.h"

namespace {

const char* BoolText(bool value) {
    return value ? "true" : "false";
}

} // namespace

// configuredLocks is written as given and may differ from the number of sections.
std::string ConfigText(const std::vector<LockSettings>& locks, int configuredLocks) {
    std::string text = "[default]\r\nconfiguredLocks=" + std::to_string(configuredLocks) + "\r\n";
    int number = 1;
    for (const LockSettings& lock : locks) {
        text += "[Lock " + std::to_string(number++) + "]\r\n";
        text += "deviceName=" + lock.deviceName + "\r\n";
        text += std::string("volEnabled=") + BoolText(lock.volEnabled) + "\r\n";
        text += "volume=" + std::to_string(lock.volume) + "\r\n";
        text += std::string("muteEnabled=") + BoolText(lock.muteEnabled) + "\r\n";
        text += std::string("mute=") + BoolText(lock.mute) + "\r\n";
    }
    return text;
}

std::string ConfigText(const std::vector<LockSettings>& locks) {
    return ConfigText(locks, static_cast<int>(locks.size()));
}

std::string WithDefaultLine(const std::string& config, const std::string& line) {
    // Just past the count's line end: with "configuredLocks=0" at offset 11, its "\r\n" is at 28
    // and end is 30. The config must hold that line with its ending.
    size_t end = config.find("\r\n", config.find("configuredLocks=")) + 2;
    return config.substr(0, end) + line + "\r\n" + config.substr(end);
}
