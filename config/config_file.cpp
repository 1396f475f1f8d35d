#include "config/config_file.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "core/controls.h"
#include "core/device_lock.h"
#include "core/diag.h"
#include "core/handles.h"
#include "core/modal_loop.h"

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
// Room for thousands of sections; a file with more loads the locks whose
// sections are named within it.
const DWORD SECTION_NAMES_SIZE = 65536;
// The shortest name that counts, "lock1", takes 6 bytes of the list.
const int LOCK_NUMBERS_SIZE = SECTION_NAMES_SIZE / 6 + 1;
// A name between quotes, intro, outro and line breaks of a box.
const int QUOTED_NAME_SIZE = NAME_BUFFER_SIZE + 2;
const int BOX_TEXT_SIZE = 512;

const int DEFAULT_VOLUME = 100;

// Attributes a plain file may carry and still count as the configuration.
// A file with no other attribute may report FILE_ATTRIBUTE_NORMAL; taking it
// for absent would overwrite the user's locks with the default file.
const DWORD PLAIN_FILE_ATTRIBUTES =
    FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NORMAL;
const DWORD LOW_ATTRIBUTE_BITS = 0xFF;

// A lock whose device was absent at start: kept as read and written back
// after the active ones, so that one start without a headset does not lose
// the headset's lock.
struct KeptLock {
    char deviceName[NAME_BUFFER_SIZE];
    DWORD flags; // LOCK_VOLUME, LOCK_MUTE
    LONG lockedVolume;
    LONG lockedMute;
};
KeptLock* keptLocks = nullptr;
int keptCount = 0;
int keptCapacity = 0;

bool loadFinished = false;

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

int FindDevice(const char* name) {
    for (int i = 0; i < deviceCount; ++i)
        if (strcmp(DeviceLockTable[i].deviceName, name) == 0)
            return i;
    return -1;
}

int FindKept(const char* name) {
    for (int i = 0; i < keptCount; ++i)
        if (strcmp(keptLocks[i].deviceName, name) == 0)
            return i;
    return -1;
}

void ForgetKeptLocks() {
    if (keptLocks)
        HeapFree(GetProcessHeap(), 0, keptLocks);
    keptLocks = nullptr;
    keptCount = 0;
    keptCapacity = 0;
}

// Room for one more kept lock; false when the heap has none.
bool MakeRoomToKeep() {
    if (keptCount < keptCapacity)
        return true;
    int capacity = keptCapacity ? 2 * keptCapacity : 4;
    SIZE_T size = static_cast<SIZE_T>(capacity) * sizeof(KeptLock);
    void* grown = keptLocks ? HeapReAlloc(GetProcessHeap(), 0, keptLocks, size)
                            : HeapAlloc(GetProcessHeap(), 0, size);
    if (!grown)
        return false;
    keptLocks = static_cast<KeptLock*>(grown);
    keptCapacity = capacity;
    return true;
}

void ShowConfigBox(const char* intro, const char* name, const char* outro, const char* caption,
                   UINT icon) {
    char text[BOX_TEXT_SIZE];
    snprintf(text, sizeof text, "%s\r\n\"%s\"%s", intro, name, outro);
    // The box's own loop runs instead of the main loop: the mute locks
    // loaded so far must still hold.
    EnterModalLoop();
    MessageBoxA(nullptr, text, caption, MB_OK | icon);
    LeaveModalLoop();
}

// The four values of a lock section, as OR-ed flags and held values.
void ReadLockValues(const char* section, const char* path, DWORD* flags, LONG* lockedVolume,
                    LONG* lockedMute) {
    if (ReadBool(section, KEY_VOL_ENABLED, "true", path))
        *flags |= LOCK_VOLUME;
    // Out of range, the level could never be held: the mixer refuses levels
    // above 65535 and a negative percentage wraps to a huge one.
    int percent =
        static_cast<int>(GetPrivateProfileIntA(section, KEY_VOLUME, DEFAULT_VOLUME, path));
    *lockedVolume = PercentToLevel(ClampPercent(percent));
    if (ReadBool(section, KEY_MUTE_ENABLED, "false", path))
        *flags |= LOCK_MUTE;
    *lockedMute = ReadBool(section, KEY_MUTE, "false", path) ? LOCKED_MUTED : 0;
}

// The first section for an absent device is kept; a later one for the same
// name is a duplicate and only reported.
void KeepAbsentLock(const char* section, const char* name, const char* path) {
    if (FindKept(name) >= 0 || !MakeRoomToKeep())
        return;
    KeptLock& kept = keptLocks[keptCount++];
    lstrcpynA(kept.deviceName, name, sizeof kept.deviceName);
    kept.flags = 0;
    ReadLockValues(section, path, &kept.flags, &kept.lockedVolume, &kept.lockedMute);
}

void LoadLockSection(int number, const char* path) {
    char section[SECTION_NAME_SIZE];
    LockSectionName(number, section);
    char name[NAME_BUFFER_SIZE] = "";
    if (GetPrivateProfileStringA(section, KEY_DEVICE_NAME, "", name, NAME_READ_SIZE, path) == 0)
        return;

    int device = FindDevice(name);
    if (device < 0) {
        KeepAbsentLock(section, name, path);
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

    ReadLockValues(section, path, &lock.flags, &lock.lockedVolume, &lock.lockedMute);
    // Set before the message is handled, so that a later section for the
    // same device is seen as a duplicate.
    lock.flags |= LOCK_ACTIVE;
    PostMessageA(mainWindow, WM_ADDLOCK, 0, device);
}

const char* BoolText(bool value) {
    return value ? "true" : "false";
}

void SaveLockSection(int number, const char* name, DWORD flags, LONG lockedVolume, LONG lockedMute,
                     const char* path) {
    char section[SECTION_NAME_SIZE];
    LockSectionName(number, section);
    char quoted[QUOTED_NAME_SIZE];
    if (NameNeedsQuotes(name)) {
        snprintf(quoted, sizeof quoted, "\"%s\"", name);
        name = quoted;
    }
    char volume[16];
    snprintf(volume, sizeof volume, "%d", LevelToPercent(lockedVolume));
    WritePrivateProfileStringA(section, KEY_DEVICE_NAME, name, path);
    WritePrivateProfileStringA(section, KEY_VOL_ENABLED, BoolText(flags & LOCK_VOLUME), path);
    WritePrivateProfileStringA(section, KEY_VOLUME, volume, path);
    WritePrivateProfileStringA(section, KEY_MUTE_ENABLED, BoolText(flags & LOCK_MUTE), path);
    WritePrivateProfileStringA(section, KEY_MUTE, BoolText(lockedMute != 0), path);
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

void LoadConfigFile(const char* path) {
    loadFinished = false;
    ForgetKeptLocks();
    if (!ConfigFileExists(path))
        CreateDefaultConfig(path);

    int count =
        static_cast<int>(GetPrivateProfileIntA(DEFAULT_SECTION, KEY_CONFIGURED_LOCKS, 0, path));
    if (count >= 1) {
        // Only the sections that exist are visited: a huge count must not
        // stall start-up with millions of lookups of missing sections.
        static int numbers[LOCK_NUMBERS_SIZE];
        int found = LockSectionNumbers(SectionNames(path), count, numbers);
        for (int i = 0; i < found; ++i)
            LoadLockSection(numbers[i], path);
    }
    loadFinished = true;
}

void SaveConfigFile(const char* path) {
    int written = 0;
    for (int i = 0; i < deviceCount; ++i) {
        const DeviceLock& lock = DeviceLockTable[i];
        if (lock.flags & LOCK_ACTIVE)
            SaveLockSection(++written, lock.deviceName, lock.flags, lock.lockedVolume,
                            lock.lockedMute, path);
    }
    for (int i = 0; i < keptCount; ++i) {
        const KeptLock& kept = keptLocks[i];
        SaveLockSection(++written, kept.deviceName, kept.flags, kept.lockedVolume, kept.lockedMute,
                        path);
    }
    char count[16];
    snprintf(count, sizeof count, "%d", written);
    WritePrivateProfileStringA(DEFAULT_SECTION, KEY_CONFIGURED_LOCKS, count, path);
}

bool ConfigLoaded() {
    return loadFinished;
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
