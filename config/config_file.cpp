#include "config/config_file.h"

#include <stdio.h>
#include <string.h>
#include <wchar.h>

#include "config/lock_sections.h"
#include "config/program_settings.h"
#include "core/device_lock.h"
#include "core/diag.h"
#include "core/messages.h"
#include "core/modal_loop.h"
#include "core/process_handles.h"
#include "core/version.h"

namespace {

const wchar_t CONFIG_FILE_NAME[] = L"config.ini";

// Written as is, without newline translation: the file ends with an empty line.
const char DEFAULT_CONTENT[] = "[default]\r\nconfiguredLocks=0\r\n\r\n";

const char WARNING_CAPTION[] = KESTRUNE_PRODUCT " -- Warning";
const char ERROR_CAPTION[] = KESTRUNE_PRODUCT " -- Error";
// A name between quotes, with the intro, the outro and their line breaks.
const int BOX_TEXT_SIZE = CONFIGURED_NAME_SIZE + 128;

// Attributes a plain file may carry and still count as the configuration.
// A file with no other attribute may report FILE_ATTRIBUTE_NORMAL; taking it
// for absent would overwrite the user's locks with the default file.
const DWORD PLAIN_FILE_ATTRIBUTES =
    FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NORMAL;
const DWORD LOW_ATTRIBUTE_BITS = 0xFF;

// The path as a diagnostic line shows it: ANSI text, up to two bytes a
// character in a double-byte code page.
const int SHOWN_PATH_SIZE = CONFIG_PATH_SIZE * 2;

struct {
    // The locks read from the file at start. Those whose name is too long to
    // be any device's cannot wait in a record: the first section of each such
    // name is moved to the front as they are applied (keptCount of them), and
    // written back after the records, so that the file does not lose them.
    ConfiguredLock* locks;
    int keptCount;
    bool finished;     // the load has ended: the table is what the file holds
    bool pathReported; // a path too long to use has been reported
} configLoad = {};

void ReportUnusablePath(const wchar_t* path) {
    char shown[SHOWN_PATH_SIZE];
    AnsiFromWide(path, shown, SHOWN_PATH_SIZE);
    DiagText(shown);
    DiagEndLine();
    DiagText("Error creating config file!");
    DiagEndLine();
}

// Beside the executable, by its wide name: it lies in the user's profile,
// whose name may hold letters that the ANSI code page lacks (the ANSI name
// has '?' for them). A name cut short may lead into another folder: then
// none is used, and that is reported once, as a file that cannot be made.
bool ConfigPath(wchar_t path[CONFIG_PATH_SIZE]) {
    wchar_t moduleFile[MAX_PATH] = L"";
    DWORD length = GetModuleFileNameW(nullptr, moduleFile, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) {
        if (!configLoad.pathReported) {
            moduleFile[MAX_PATH - 1] = L'\0';
            ReportUnusablePath(moduleFile);
            configLoad.pathReported = true;
        }
        return false;
    }
    ConfigPathBeside(moduleFile, path);
    return true;
}

bool ConfigFileExists(const wchar_t* path) {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(path, &found);
    if (search == INVALID_HANDLE_VALUE)
        return false;
    FindClose(search);
    return CountsAsConfigFile(found.dwFileAttributes);
}

void CreateDefaultConfig(const wchar_t* path) {
    FILE* file = _wfopen(path, L"wb");
    if (!file) {
        ReportUnusablePath(path);
        return;
    }
    fwrite(DEFAULT_CONTENT, 1, sizeof DEFAULT_CONTENT - 1, file);
    fclose(file);
}

void ForgetConfiguredLocks() {
    FreeConfiguredLocks(configLoad.locks);
    configLoad.locks = nullptr;
    configLoad.keptCount = 0;
}

// The first record of that name, connected or not.
int FindDevice(const char* name) {
    for (int i = 0; i < deviceCount; ++i)
        if (strcmp(DeviceLockTable[i].deviceName, name) == 0)
            return i;
    return -1;
}

bool FitsRecord(const char* name) {
    return strlen(name) < static_cast<size_t>(DEVICE_NAME_SIZE);
}

bool IsKept(const char* name) {
    for (int i = 0; i < configLoad.keptCount; ++i)
        if (strcmp(configLoad.locks[i].deviceName, name) == 0)
            return true;
    return false;
}

void ShowConfigBox(const char* intro, const char* name, const char* outro, const char* caption,
                   UINT icon) {
    char text[BOX_TEXT_SIZE];
    wsprintfA(text, "%s\r\n\"%s\"%s", intro, name, outro);
    // The mute locks loaded so far must still hold while the box is up.
    PollingMessageBox(nullptr, text, caption, MB_OK | icon);
}

void ShowNotFoundBox(const char* name, MissingDeviceBoxes boxes) {
    if (boxes == SHOW_MISSING_DEVICES)
        ShowConfigBox("Previously configured device not found!", name, "", ERROR_CAPTION,
                      MB_ICONERROR);
}

// Fills a record from a read lock and asks for its tab. Active before the
// message is handled, so that a later section for the same device is seen
// as a duplicate.
void TakeLock(int device, const ConfiguredLock& read) {
    DeviceLock& lock = DeviceLockTable[device];
    lock.flags |= read.flags;
    lock.lockedVolume = read.lockedVolume;
    lock.lockedMute = read.lockedMute;
    lock.flags |= LOCK_ACTIVE;
    PostMessageA(mainWindow, WM_ADDLOCK, 0, device);
}

// Matches one read lock against the devices: fills the connected device's
// record, or one that waits for the device, and asks for its tab; or keeps
// a lock that can wait in no record; or reports a duplicate.
void ApplyConfiguredLock(int index, MissingDeviceBoxes boxes) {
    const ConfiguredLock& read = configLoad.locks[index];
    int device = FindDevice(read.deviceName);
    if (device >= 0 && IsConnected(DeviceLockTable[device])) {
        if (DeviceLockTable[device].flags & LOCK_ACTIVE) {
            ShowConfigBox("Duplicate device configuration found!", read.deviceName,
                          "\r\nIgnoring duplicates", WARNING_CAPTION, MB_ICONWARNING);
            return;
        }
        TakeLock(device, read);
        return;
    }
    // Not connected. A second section for the same name is a duplicate, and
    // only reported, with the same box.
    if (device < 0 && FitsRecord(read.deviceName))
        device = AddDeviceRecord(read.deviceName, NO_WAVE_IN);
    if (device >= 0) {
        if (!(DeviceLockTable[device].flags & LOCK_ACTIVE))
            TakeLock(device, read);
    } else if (!IsKept(read.deviceName)) {
        // The kept ones never overtake the one being applied.
        configLoad.locks[configLoad.keptCount++] = read;
    }
    ShowNotFoundBox(read.deviceName, boxes);
}

} // namespace

void ConfigPathBeside(const wchar_t* moduleFile, wchar_t path[CONFIG_PATH_SIZE]) {
    lstrcpynW(path, moduleFile, CONFIG_PATH_SIZE);
    wchar_t* lastSlash = wcsrchr(path, L'\\');
    if (lastSlash)
        *lastSlash = L'\0';
    // "C:" alone would name the drive's current directory, not its root.
    if (wcslen(path) == 2 && path[1] == L':')
        wcscat(path, L"\\");
    wsprintfW(path + wcslen(path), L"\\%s", CONFIG_FILE_NAME);
}

bool CountsAsConfigFile(DWORD attributes) {
    return (attributes & LOW_ATTRIBUTE_BITS & ~PLAIN_FILE_ATTRIBUTES) == 0;
}

void LoadConfigFile(const wchar_t* path, MissingDeviceBoxes boxes) {
    configLoad.finished = false;
    ForgetConfiguredLocks();
    if (!ConfigFileExists(path))
        CreateDefaultConfig(path);

    int count = ReadConfiguredLocks(path, &configLoad.locks);
    for (int i = 0; i < count; ++i)
        ApplyConfiguredLock(i, boxes);
    configLoad.finished = true;
}

void SaveConfigFile(const wchar_t* path) {
    int written = 0;
    for (int i = 0; i < deviceCount; ++i) {
        const DeviceLock& lock = DeviceLockTable[i];
        if (!(lock.flags & LOCK_ACTIVE))
            continue;
        ConfiguredLock saved = {};
        lstrcpynA(saved.deviceName, lock.deviceName, sizeof saved.deviceName);
        saved.flags = lock.flags;
        saved.lockedVolume = lock.lockedVolume;
        saved.lockedMute = lock.lockedMute;
        WriteLockSection(++written, saved, path);
    }
    for (int i = 0; i < configLoad.keptCount; ++i)
        WriteLockSection(++written, configLoad.locks[i], path);
    WriteLockCount(written, path);
    WriteProgramSettings(path);
}

bool ConfigLoaded() {
    return configLoad.finished;
}

void LoadProgramSettings() {
    wchar_t path[CONFIG_PATH_SIZE];
    if (ConfigPath(path))
        ReadProgramSettings(path);
}

void LoadConfig(MissingDeviceBoxes boxes) {
    wchar_t path[CONFIG_PATH_SIZE];
    if (ConfigPath(path))
        LoadConfigFile(path, boxes);
}

void SaveConfig() {
    wchar_t path[CONFIG_PATH_SIZE];
    if (ConfigPath(path))
        SaveConfigFile(path);
}
