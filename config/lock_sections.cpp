#include "config/lock_sections.h"

#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#include "core/device_lock.h"

namespace {

const wchar_t DEFAULT_SECTION[] = L"default";
const wchar_t KEY_CONFIGURED_LOCKS[] = L"configuredLocks";
const wchar_t KEY_DEVICE_NAME[] = L"deviceName";
const wchar_t KEY_VOL_ENABLED[] = L"volEnabled";
const wchar_t KEY_VOLUME[] = L"volume";
const wchar_t KEY_MUTE_ENABLED[] = L"muteEnabled";
const wchar_t KEY_MUTE[] = L"mute";
const wchar_t LOCK_SECTION_PREFIX[] = L"Lock ";

// The name is read with room for one character less than its buffer.
const int NAME_READ_SIZE = CONFIGURED_NAME_SIZE - 1;
// Only the first four characters of a boolean are looked at.
const int BOOL_BUFFER_SIZE = 5;
const int SECTION_NAME_SIZE = 32;
// Room for thousands of sections; a file with more loads the locks whose
// sections are named within it.
const DWORD SECTION_NAMES_SIZE = 65536;
// The shortest name that counts, "lock1", takes 6 characters of the list.
const int LOCK_NUMBERS_SIZE = SECTION_NAMES_SIZE / 6 + 1;
const int NUMBER_TEXT_SIZE = 16;

const int DEFAULT_VOLUME = 100;

// Room for one read of the file's sections at a time, kept off the stack
// (170 KB).
struct {
    wchar_t names[SECTION_NAMES_SIZE];
    int numbers[LOCK_NUMBERS_SIZE];
} sectionScan;

void LockSectionName(int number, wchar_t section[SECTION_NAME_SIZE]) {
    wsprintfW(section, L"%s%d", LOCK_SECTION_PREFIX, number);
}

// A boolean value as read (at most four characters): "true" in any case.
bool IsTrueValue(const wchar_t* value) {
    wchar_t lowered[BOOL_BUFFER_SIZE] = L"";
    for (int i = 0; i < BOOL_BUFFER_SIZE - 1 && value[i]; ++i) {
        wchar_t c = value[i];
        lowered[i] = (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c - L'A' + L'a') : c;
    }
    return wcscmp(lowered, L"true") == 0;
}

bool ReadBool(const wchar_t* section, const wchar_t* key, const wchar_t* fallback,
              const wchar_t* path) {
    wchar_t value[BOOL_BUFFER_SIZE] = L"";
    GetPrivateProfileStringW(section, key, fallback, value, BOOL_BUFFER_SIZE, path);
    return IsTrueValue(value);
}

// The section names of the file, as many as fit; a name cut at the end of
// the buffer is left out.
const wchar_t* SectionNames(const wchar_t* path) {
    wchar_t* names = sectionScan.names;
    DWORD got = GetPrivateProfileSectionNamesW(names, SECTION_NAMES_SIZE, path);
    // A list that did not fit comes back as size - 2.
    if (got + 2 >= SECTION_NAMES_SIZE) {
        got = SECTION_NAMES_SIZE - 2;
        while (got > 0 && names[got - 1] != L'\0')
            --got;
    }
    names[got] = L'\0';
    names[got + 1] = L'\0';
    return names;
}

// False when the section has no device name: it is skipped.
bool ReadLockSection(int number, const wchar_t* path, ConfiguredLock& lock) {
    wchar_t section[SECTION_NAME_SIZE];
    LockSectionName(number, section);
    wchar_t name[CONFIGURED_NAME_SIZE];
    if (GetPrivateProfileStringW(section, KEY_DEVICE_NAME, L"", name, NAME_READ_SIZE, path) == 0)
        return false;
    AnsiFromWide(name, lock.deviceName, CONFIGURED_NAME_SIZE);
    lock.flags = 0;
    if (ReadBool(section, KEY_VOL_ENABLED, L"true", path))
        lock.flags |= LOCK_VOLUME;
    // Out of range, the level could never be held: the mixer refuses levels
    // above 65535 and a negative percentage wraps to a huge one.
    int percent =
        static_cast<int>(GetPrivateProfileIntW(section, KEY_VOLUME, DEFAULT_VOLUME, path));
    lock.lockedVolume = PercentToLevel(ClampPercent(percent));
    if (ReadBool(section, KEY_MUTE_ENABLED, L"false", path))
        lock.flags |= LOCK_MUTE;
    lock.lockedMute = ReadBool(section, KEY_MUTE, L"false", path) ? LOCKED_MUTED : 0;
    return true;
}

const wchar_t* BoolText(bool value) {
    return value ? L"true" : L"false";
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

// Room for one character a byte is needed in wide.
void WideFromAnsi(const char* text, wchar_t* wide, int size) {
    if (MultiByteToWideChar(CP_ACP, 0, text, -1, wide, size) == 0)
        wide[0] = L'\0';
}

} // namespace

int ReadConfiguredLocks(const wchar_t* path, ConfiguredLock** locks) {
    *locks = nullptr;
    int limit =
        static_cast<int>(GetPrivateProfileIntW(DEFAULT_SECTION, KEY_CONFIGURED_LOCKS, 0, path));
    if (limit < 1)
        return 0;
    // Only the sections that exist are visited: a huge count must not stall
    // start-up with millions of lookups of missing sections.
    int* numbers = sectionScan.numbers;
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

void WriteLockSection(int number, const ConfiguredLock& lock, const wchar_t* path) {
    wchar_t section[SECTION_NAME_SIZE];
    LockSectionName(number, section);
    const char* name = lock.deviceName;
    char quoted[CONFIGURED_NAME_SIZE + 2];
    if (NameNeedsQuotes(name)) {
        wsprintfA(quoted, "\"%s\"", name);
        name = quoted;
    }
    wchar_t wideName[CONFIGURED_NAME_SIZE + 2];
    WideFromAnsi(name, wideName, CONFIGURED_NAME_SIZE + 2);
    wchar_t volume[NUMBER_TEXT_SIZE];
    wsprintfW(volume, L"%d", LevelToPercent(lock.lockedVolume));
    WritePrivateProfileStringW(section, KEY_DEVICE_NAME, wideName, path);
    WritePrivateProfileStringW(section, KEY_VOL_ENABLED, BoolText(lock.flags & LOCK_VOLUME), path);
    WritePrivateProfileStringW(section, KEY_VOLUME, volume, path);
    WritePrivateProfileStringW(section, KEY_MUTE_ENABLED, BoolText(lock.flags & LOCK_MUTE), path);
    WritePrivateProfileStringW(section, KEY_MUTE, BoolText(lock.lockedMute != 0), path);
}

void WriteLockCount(int count, const wchar_t* path) {
    wchar_t text[NUMBER_TEXT_SIZE];
    wsprintfW(text, L"%d", count);
    WritePrivateProfileStringW(DEFAULT_SECTION, KEY_CONFIGURED_LOCKS, text, path);
}

bool NameNeedsQuotes(const char* name) {
    size_t length = strlen(name);
    if (length == 0)
        return false;
    char first = name[0], last = name[length - 1];
    return IsProfileBlank(first) || IsProfileBlank(last) ||
           (length >= 2 && (first == '"' || first == '\'') && last == first);
}

int LockSectionNumbers(const wchar_t* names, int limit, int* numbers) {
    // Section names are found regardless of case and surrounding blanks, so
    // this takes every name that could be "Lock N"; one it takes too many is
    // read as missing and skipped, as it would have been.
    int count = 0;
    const size_t prefixLength = wcslen(LOCK_SECTION_PREFIX) - 1; // "Lock"
    for (const wchar_t* name = names; *name; name += wcslen(name) + 1) {
        if (_wcsnicmp(name, LOCK_SECTION_PREFIX, prefixLength) != 0)
            continue;
        const wchar_t* p = name + prefixLength;
        while (*p == L' ' || *p == L'\t')
            ++p;
        if (*p < L'0' || *p > L'9')
            continue;
        long long number = 0;
        while (*p >= L'0' && *p <= L'9' && number <= limit)
            number = number * 10 + (*p++ - L'0');
        while (*p >= L'0' && *p <= L'9')
            ++p;
        while (*p == L' ' || *p == L'\t')
            ++p;
        if (*p == L'\0' && number >= 1 && number <= limit)
            numbers[count++] = static_cast<int>(number);
    }
    qsort(numbers, count, sizeof *numbers, CompareNumbers);
    int unique = 0;
    for (int i = 0; i < count; ++i)
        if (unique == 0 || numbers[i] != numbers[unique - 1])
            numbers[unique++] = numbers[i];
    return unique;
}

void AnsiFromWide(const wchar_t* text, char* ansi, int size) {
    // Without a best fit, a letter the code page lacks never turns into
    // another device's name. UTF-8 as the ANSI code page takes no such flag,
    // and holds every letter.
    const DWORD flags = GetACP() == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS;
    // The conversion fails on a text too long for the buffer, and in a
    // double-byte code page the characters that fit cannot be counted first.
    int length = lstrlenW(text);
    int got = 0;
    while (length > 0 && (got = WideCharToMultiByte(CP_ACP, flags, text, length, ansi, size - 1,
                                                    nullptr, nullptr)) == 0)
        --length;
    ansi[got] = '\0';
}
