#include "config/lock_sections.h"

#include <stdlib.h>
#include <string.h>

#include "core/device_lock.h"

namespace {

const char DEFAULT_SECTION[] = "default";
const char KEY_CONFIGURED_LOCKS[] = "configuredLocks";
const char KEY_DEVICE_NAME[] = "deviceName";
const char KEY_VOL_ENABLED[] = "volEnabled";
const char KEY_VOLUME[] = "volume";
const char KEY_MUTE_ENABLED[] = "muteEnabled";
const char KEY_MUTE[] = "mute";
const char LOCK_SECTION_PREFIX[] = "Lock ";

// The name is read with room for one character less than its buffer.
const int NAME_READ_SIZE = CONFIGURED_NAME_SIZE - 1;
// Only the first four characters of a boolean are looked at.
const int BOOL_BUFFER_SIZE = 5;
const int SECTION_NAME_SIZE = 32;
// Room for thousands of sections; a file with more loads the locks whose
// sections are named within it.
const DWORD SECTION_NAMES_SIZE = 65536;
// The shortest name that counts, "lock1", takes 6 bytes of the list.
const int LOCK_NUMBERS_SIZE = SECTION_NAMES_SIZE / 6 + 1;
const int NUMBER_TEXT_SIZE = 16;

const int DEFAULT_VOLUME = 100;

void LockSectionName(int number, char section[SECTION_NAME_SIZE]) {
    wsprintfA(section, "%s%d", LOCK_SECTION_PREFIX, number);
}

bool ReadBool(const char* section, const char* key, const char* fallback, const char* path) {
    char value[BOOL_BUFFER_SIZE] = "";
    GetPrivateProfileStringA(section, key, fallback, value, BOOL_BUFFER_SIZE, path);
    return IsTrueValue(value);
}

// The section names of the file, as many as fit; a name cut at the end of
// the buffer is left out.
const char* SectionNames(const char* path) {
    static char names[SECTION_NAMES_SIZE];
    DWORD got = GetPrivateProfileSectionNamesA(names, SECTION_NAMES_SIZE, path);
    // A list that did not fit comes back as size - 2.
    if (got + 2 >= SECTION_NAMES_SIZE) {
        got = SECTION_NAMES_SIZE - 2;
        while (got > 0 && names[got - 1] != '\0')
            --got;
    }
    names[got] = '\0';
    names[got + 1] = '\0';
    return names;
}

// False when the section has no device name: it is skipped.
bool ReadLockSection(int number, const char* path, ConfiguredLock& lock) {
    char section[SECTION_NAME_SIZE];
    LockSectionName(number, section);
    if (GetPrivateProfileStringA(section, KEY_DEVICE_NAME, "", lock.deviceName, NAME_READ_SIZE,
                                 path) == 0)
        return false;
    lock.flags = 0;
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
    return true;
}

const char* BoolText(bool value) {
    return value ? "true" : "false";
}

// What the profile functions strip from the ends of a value.
bool IsProfileBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f' || c == '\x1a';
}

int CompareNumbers(const void* a, const void* b) {
    int x = *static_cast<const int*>(a);
    int y = *static_cast<const int*>(b);
    return (x > y) - (x < y);
}

} // namespace

int ReadConfiguredLocks(const char* path, ConfiguredLock** locks) {
    *locks = nullptr;
    int limit =
        static_cast<int>(GetPrivateProfileIntA(DEFAULT_SECTION, KEY_CONFIGURED_LOCKS, 0, path));
    if (limit < 1)
        return 0;
    // Only the sections that exist are visited: a huge count must not stall
    // start-up with millions of lookups of missing sections.
    static int numbers[LOCK_NUMBERS_SIZE];
    int found = LockSectionNumbers(SectionNames(path), limit, numbers);
    if (found == 0)
        return 0;
    ConfiguredLock* read = static_cast<ConfiguredLock*>(
        HeapAlloc(GetProcessHeap(), 0, static_cast<SIZE_T>(found) * sizeof(ConfiguredLock)));
    if (!read)
        return 0;
    int count = 0;
    for (int i = 0; i < found; ++i)
        if (ReadLockSection(numbers[i], path, read[count]))
            ++count;
    if (count == 0) {
        FreeConfiguredLocks(read);
        return 0;
    }
    *locks = read;
    return count;
}

void FreeConfiguredLocks(ConfiguredLock* locks) {
    if (locks)
        HeapFree(GetProcessHeap(), 0, locks);
}

void WriteLockSection(int number, const ConfiguredLock& lock, const char* path) {
    char section[SECTION_NAME_SIZE];
    LockSectionName(number, section);
    const char* name = lock.deviceName;
    char quoted[CONFIGURED_NAME_SIZE + 2];
    if (NameNeedsQuotes(name)) {
        wsprintfA(quoted, "\"%s\"", name);
        name = quoted;
    }
    char volume[NUMBER_TEXT_SIZE];
    wsprintfA(volume, "%d", LevelToPercent(lock.lockedVolume));
    WritePrivateProfileStringA(section, KEY_DEVICE_NAME, name, path);
    WritePrivateProfileStringA(section, KEY_VOL_ENABLED, BoolText(lock.flags & LOCK_VOLUME), path);
    WritePrivateProfileStringA(section, KEY_VOLUME, volume, path);
    WritePrivateProfileStringA(section, KEY_MUTE_ENABLED, BoolText(lock.flags & LOCK_MUTE), path);
    WritePrivateProfileStringA(section, KEY_MUTE, BoolText(lock.lockedMute != 0), path);
}

void WriteLockCount(int count, const char* path) {
    char text[NUMBER_TEXT_SIZE];
    wsprintfA(text, "%d", count);
    WritePrivateProfileStringA(DEFAULT_SECTION, KEY_CONFIGURED_LOCKS, text, path);
}

bool IsTrueValue(const char* value) {
    char lowered[BOOL_BUFFER_SIZE] = "";
    for (int i = 0; i < BOOL_BUFFER_SIZE - 1 && value[i]; ++i) {
        char c = value[i];
        lowered[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return strcmp(lowered, "true") == 0;
}

bool NameNeedsQuotes(const char* name) {
    size_t length = strlen(name);
    if (length == 0)
        return false;
    char first = name[0], last = name[length - 1];
    return IsProfileBlank(first) || IsProfileBlank(last) ||
           (length >= 2 && (first == '"' || first == '\'') && last == first);
}

int LockSectionNumbers(const char* names, int limit, int* numbers) {
    // Section names are found regardless of case and surrounding blanks, so
    // this takes every name that could be "Lock N"; one it takes too many is
    // read as missing and skipped, as it would have been.
    int count = 0;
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
            numbers[count++] = static_cast<int>(number);
    }
    qsort(numbers, count, sizeof *numbers, CompareNumbers);
    int unique = 0;
    for (int i = 0; i < count; ++i)
        if (unique == 0 || numbers[i] != numbers[unique - 1])
            numbers[unique++] = numbers[i];
    return unique;
}
