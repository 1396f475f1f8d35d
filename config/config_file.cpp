#include "config/config_file.h"

#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <string>

#include "core/controls.h"
#include "core/device_lock.h"
#include "core/diag.h"
#include "core/handles.h"

namespace {

const char CONFIG_FILE_NAME[] = "config.ini";
const char DEFAULT_SECTION[] = "default";
const char KEY_CONFIGURED_LOCKS[] = "configuredLocks";
const char KEY_DEVICE_NAME[] = "deviceName";
const char KEY_VOL_ENABLED[] = "volEnabled";
const char KEY_VOLUME[] = "volume";
const char KEY_MUTE_ENABLED[] = "muteEnabled";
const char KEY_MUTE[] = "mute";
const char LOCK_SECTION_PREFIX[] = "Lock ";

// Written as is, without newline translation: the file ends with an empty line.
const char DEFAULT_CONTENT[] = "[default]\r\nconfiguredLocks=0\r\n\r\n";

const char WARNING_CAPTION[] = "Kestrune -- Warning";
const char ERROR_CAPTION[] = "Kestrune -- Error";

const int NAME_BUFFER_SIZE = 256;
const int NAME_READ_SIZE = 255;
// Only the first four characters of a boolean are looked at.
const int BOOL_BUFFER_SIZE = 5;
const int SECTION_NAME_SIZE = 32;
const int FIRST_SECTION_NAMES_SIZE = 4096;

const int DEFAULT_VOLUME = 100;

// Attributes a plain file may carry and still count as the configuration.
// A file with no other attribute may report FILE_ATTRIBUTE_NORMAL; taking it
// for absent would overwrite the user's locks with the default file.
const DWORD PLAIN_FILE_ATTRIBUTES =
    FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NORMAL;
const DWORD LOW_ATTRIBUTE_BITS = 0xFF;

void ConfigPath(char path[CONFIG_PATH_SIZE]) {
    char moduleFile[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, moduleFile, MAX_PATH);
    ConfigPathBeside(moduleFile, path);
}

bool ConfigFileExists(const char* path) {
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(path, &found);
    if (search == INVALID_HANDLE_VALUE)
        return false;
    FindClose(search);
    return CountsAsConfigFile(found.dwFileAttributes);
}

void CreateDefaultConfig(const char* path) {
    FILE* file = fopen(path, "wb");
    if (!file) {
        DiagText(path);
        DiagEndLine();
        DiagText("Error creating config file!");
        DiagEndLine();
        return;
    }
    fwrite(DEFAULT_CONTENT, 1, sizeof DEFAULT_CONTENT - 1, file);
    fclose(file);
}

void LockSectionName(int number, char section[SECTION_NAME_SIZE]) {
    snprintf(section, SECTION_NAME_SIZE, "%s%d", LOCK_SECTION_PREFIX, number);
}

bool ReadBool(const char* section, const char* key, const char* fallback, const char* path) {
    char value[BOOL_BUFFER_SIZE] = "";
    GetPrivateProfileStringA(section, key, fallback, value, BOOL_BUFFER_SIZE, path);
    return IsTrueValue(value);
}

// Every section name of the file; grows the buffer until the list fits.
std::vector<char> SectionNames(const char* path) {
    std::vector<char> names(FIRST_SECTION_NAMES_SIZE);
    for (;;) {
        DWORD size = static_cast<DWORD>(names.size());
        DWORD got = GetPrivateProfileSectionNamesA(names.data(), size, path);
        // A list that did not fit comes back as size - 2.
        if (got + 2 < size) {
            names.resize(got + 2);
            names[got] = '\0';
            names[got + 1] = '\0';
            return names;
        }
        names.resize(names.size() * 2);
    }
}

int FindDevice(const char* name) {
    for (int i = 0; i < deviceCount; ++i)
        if (strcmp(DeviceLockTable[i].deviceName, name) == 0)
            return i;
    return -1;
}

void ShowConfigBox(const char* intro, const char* name, const char* outro, const char* caption,
                   UINT icon) {
    std::string text = std::string(intro) + "\r\n\"" + name + "\"" + outro;
    MessageBoxA(nullptr, text.c_str(), caption, MB_OK | icon);
}

void LoadLockSection(int number, const char* path) {
    char section[SECTION_NAME_SIZE];
    LockSectionName(number, section);
    char name[NAME_BUFFER_SIZE] = "";
    if (GetPrivateProfileStringA(section, KEY_DEVICE_NAME, "", name, NAME_READ_SIZE, path) == 0)
        return;

    int device = FindDevice(name);
    if (device < 0) {
        ShowConfigBox("Previously configured device not found!", name, "", ERROR_CAPTION,
                      MB_ICONERROR);
        return;
    }
    DeviceLock& lock = DeviceLockTable[device];
    if (lock.flags & LOCK_ACTIVE) {
        ShowConfigBox("Duplicate device configuration found!", name, "\r\nIgnoring duplicates",
                      WARNING_CAPTION, MB_ICONWARNING);
        return;
    }

    if (ReadBool(section, KEY_VOL_ENABLED, "true", path))
        lock.flags |= LOCK_VOLUME;
    // Out of range, the level could never be held: the mixer refuses levels
    // above 65535 and a negative percentage wraps to a huge one.
    int percent =
        static_cast<int>(GetPrivateProfileIntA(section, KEY_VOLUME, DEFAULT_VOLUME, path));
    lock.lockedVolume = PercentToLevel(ClampPercent(percent));
    if (ReadBool(section, KEY_MUTE_ENABLED, "false", path))
        lock.flags |= LOCK_MUTE;
    lock.lockedMute = ReadBool(section, KEY_MUTE, "false", path) ? LOCKED_MUTED : 0;
    // Set before the message is handled, so that a later section for the
    // same device is seen as a duplicate.
    lock.flags |= LOCK_ACTIVE;
    PostMessageA(mainWindow, WM_ADDLOCK, 0, device);
}

const char* BoolText(bool value) {
    return value ? "true" : "false";
}

void SaveLockSection(int number, const DeviceLock& lock, const char* path) {
    char section[SECTION_NAME_SIZE];
    LockSectionName(number, section);
    char volume[16];
    snprintf(volume, sizeof volume, "%d", LevelToPercent(lock.lockedVolume));
    WritePrivateProfileStringA(section, KEY_DEVICE_NAME, lock.deviceName, path);
    WritePrivateProfileStringA(section, KEY_VOL_ENABLED, BoolText(lock.flags & LOCK_VOLUME), path);
    WritePrivateProfileStringA(section, KEY_VOLUME, volume, path);
    WritePrivateProfileStringA(section, KEY_MUTE_ENABLED, BoolText(lock.flags & LOCK_MUTE), path);
    WritePrivateProfileStringA(section, KEY_MUTE, BoolText(lock.lockedMute != 0), path);
}

} // namespace

void ConfigPathBeside(const char* moduleFile, char path[CONFIG_PATH_SIZE]) {
    snprintf(path, CONFIG_PATH_SIZE, "%s", moduleFile);
    char* lastSlash = strrchr(path, '\\');
    if (lastSlash)
        *lastSlash = '\0';
    // "C:" alone would name the drive's current directory, not its root.
    if (strlen(path) == 2 && path[1] == ':')
        strcat(path, "\\");
    size_t length = strlen(path);
    snprintf(path + length, CONFIG_PATH_SIZE - length, "\\%s", CONFIG_FILE_NAME);
}

bool CountsAsConfigFile(DWORD attributes) {
    return (attributes & LOW_ATTRIBUTE_BITS & ~PLAIN_FILE_ATTRIBUTES) == 0;
}

bool IsTrueValue(const char* value) {
    char lowered[BOOL_BUFFER_SIZE] = "";
    for (int i = 0; i < BOOL_BUFFER_SIZE - 1 && value[i]; ++i) {
        char c = value[i];
        lowered[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return strcmp(lowered, "true") == 0;
}

std::vector<int> LockSectionNumbers(const char* names, int limit) {
    // Section names are found regardless of case and surrounding blanks, so
    // this takes every name that could be "Lock N"; one it takes too many is
    // read as missing and skipped, as it would have been.
    std::vector<int> numbers;
    const size_t prefixLength = strlen(LOCK_SECTION_PREFIX) - 1; // "Lock"
    for (const char* name = names; *name; name += strlen(name) + 1) {
        if (_strnicmp(name, LOCK_SECTION_PREFIX, prefixLength) != 0)
            continue;
        const char* p = name + prefixLength;
        while (*p == ' ' || *p == '\t')
            ++p;
        if (*p < '0' || *p > '9')
            continue;
        long long number = 0;
        while (*p >= '0' && *p <= '9' && number <= limit)
            number = number * 10 + (*p++ - '0');
        while (*p >= '0' && *p <= '9')
            ++p;
        while (*p == ' ' || *p == '\t')
            ++p;
        if (*p == '\0' && number >= 1 && number <= limit)
            numbers.push_back(static_cast<int>(number));
    }
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    return numbers;
}

void LoadConfigFile(const char* path) {
    if (!ConfigFileExists(path))
        CreateDefaultConfig(path);

    int count =
        static_cast<int>(GetPrivateProfileIntA(DEFAULT_SECTION, KEY_CONFIGURED_LOCKS, 0, path));
    if (count < 1)
        return;
    // Only the sections that exist are visited: a huge count must not stall
    // start-up with millions of lookups of missing sections.
    std::vector<char> names = SectionNames(path);
    for (int number : LockSectionNumbers(names.data(), count))
        LoadLockSection(number, path);
}

void SaveConfigFile(const char* path) {
    int written = 0;
    for (int i = 0; i < deviceCount; ++i)
        if (DeviceLockTable[i].flags & LOCK_ACTIVE)
            SaveLockSection(++written, DeviceLockTable[i], path);
    char count[16];
    snprintf(count, sizeof count, "%d", written);
    WritePrivateProfileStringA(DEFAULT_SECTION, KEY_CONFIGURED_LOCKS, count, path);
}

void LoadConfig() {
    char path[CONFIG_PATH_SIZE];
    ConfigPath(path);
    LoadConfigFile(path);
}

void SaveConfig() {
    char path[CONFIG_PATH_SIZE];
    ConfigPath(path);
    SaveConfigFile(path);
}
