// Many outside changes across four locks: every change to a locked control
// is undone, and the program's handles, window-system objects and memory stay
// flat from the start of the run to its end.
//
// The issue asks for 100,000 changes. Under Wine on this shared two-core
// machine a change and its restore take a few milliseconds, so the run is
// scaled to SOAK_CHANGES; KESTRUNE_SOAK_CHANGES sets another number (the
// full 100,000 take several minutes).
#include <gtest/gtest.h>

#include <windows.h>
#include <psapi.h>
#include <stdint.h>
#include <stdlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/device_lock.h"
#include "tests/support/running_kestrune.h"

namespace {

const int SOAK_CHANGES = 10000;
const int WARM_UP_CHANGES = 300;
// Generous: a restore takes a millisecond or two, but the suite runs two
// tests at once on two cores, and a storm of starts can stall a pass.
const int RESTORE_TIMEOUT_MS = 10000;
const int DRAIN_TIMEOUT_MS = 2500;
// The looks for the quietest moment before the soak starts.
const int QUIET_LOOKS = 10;
const DWORD QUIET_LOOK_MS = 50;
const unsigned long long SEED = 99;

const LockSettings LOCKS[] = {
    {"Desk Microphone", true, 70, true, true},
    {"Headset Mic", true, 25, true, false},
    {"Line In", true, 0, true, true},
    {"Webcam Mic", true, 100, true, false},
};
const int LOCK_COUNT = sizeof LOCKS / sizeof LOCKS[0];

struct Resources {
    DWORD gdiObjects = 0;
    DWORD userObjects = 0;
    bool guiCounted = false;
    DWORD handles = 0;
    int windows = 0;
    SIZE_T privateBytes = 0;
};

// SystemHandleInformation: every handle of every process.
const ULONG SYSTEM_HANDLE_INFORMATION_CLASS = 16;
const LONG STATUS_INFO_LENGTH_MISMATCH = static_cast<LONG>(0xC0000004);
struct HandleEntry {
    ULONG ownerPid;
    BYTE objectType;
    BYTE flags;
    USHORT value;
    PVOID object;
    ULONG access;
};
struct HandleTable {
    ULONG count;
    HandleEntry entries[1];
};
typedef LONG(WINAPI* QuerySystemInformation)(ULONG, PVOID, ULONG, PULONG);

// The handles a process holds, counted from the system's handle list:
// GetProcessHandleCount answers 0 for another process under Wine.
DWORD HandleCount(DWORD processId) {
    auto query = reinterpret_cast<QuerySystemInformation>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQuerySystemInformation")));
    if (!query)
        return 0;
    std::vector<BYTE> buffer(1 << 16);
    LONG status;
    for (int tries = 0; tries < 10; ++tries) {
        ULONG needed = 0;
        status = query(SYSTEM_HANDLE_INFORMATION_CLASS, buffer.data(),
                       static_cast<ULONG>(buffer.size()), &needed);
        if (status != STATUS_INFO_LENGTH_MISMATCH)
            break;
        buffer.resize(std::max<size_t>(buffer.size() * 2, needed + 4096));
    }
    if (status != 0)
        return 0;
    const HandleTable* table = reinterpret_cast<const HandleTable*>(buffer.data());
    DWORD count = 0;
    for (ULONG i = 0; i < table->count; ++i)
        count += table->entries[i].ownerPid == processId;
    return count;
}

BOOL CALLBACK CountChild(HWND, LPARAM param) {
    ++*reinterpret_cast<int*>(param);
    return TRUE;
}

struct WindowCount {
    DWORD processId;
    int count;
};

BOOL CALLBACK CountTopWindow(HWND window, LPARAM param) {
    auto* counting = reinterpret_cast<WindowCount*>(param);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == counting->processId) {
        ++counting->count;
        EnumChildWindows(window, CountChild, reinterpret_cast<LPARAM>(&counting->count));
    }
    return TRUE;
}

Resources Measure(HANDLE process, DWORD processId) {
    Resources r;
    SetLastError(0);
    r.gdiObjects = GetGuiResources(process, GR_GDIOBJECTS);
    r.userObjects = GetGuiResources(process, GR_USEROBJECTS);
    r.guiCounted =
        !(r.gdiObjects == 0 && r.userObjects == 0 && GetLastError() == ERROR_CALL_NOT_IMPLEMENTED);
    r.handles = HandleCount(processId);
    WindowCount counting = {processId, 0};
    EnumWindows(CountTopWindow, reinterpret_cast<LPARAM>(&counting));
    r.windows = counting.count;
    PROCESS_MEMORY_COUNTERS memory = {};
    memory.cb = sizeof memory;
    // PagefileUsage is the private commit; Wine leaves PrivateUsage 0.
    if (GetProcessMemoryInfo(process, &memory, sizeof memory))
        r.privateBytes = memory.PagefileUsage;
    return r;
}

} // namespace

TEST(Soak, EveryOutsideChangeIsUndoneAndResourcesStayFlat) {
    SimReset();
    for (const LockSettings& lock : LOCKS)
        SimAddDevice(lock.deviceName.c_str());
    InstallDir install;
    ASSERT_TRUE(WriteFileBytes(install.File("config.ini"),
                               ConfigText(std::vector<LockSettings>(LOCKS, LOCKS + LOCK_COUNT))));
    const char* setting = getenv("KESTRUNE_SOAK_CHANGES");
    int changes = setting && *setting ? atoi(setting) : SOAK_CHANGES;

    KestruneProcess kestrune;
    HWND window = StartAndAnswerBoxes(kestrune, install.Path(), 0, LOCK_COUNT);
    ASSERT_NE(window, nullptr);
    HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, kestrune.Id());
    ASSERT_NE(process, nullptr);

    DWORD heldLevel[LOCK_COUNT];
    bool heldMuted[LOCK_COUNT];
    for (int i = 0; i < LOCK_COUNT; ++i) {
        heldLevel[i] = static_cast<DWORD>(PercentToLevel(LOCKS[i].volume));
        heldMuted[i] = LOCKS[i].mute;
        ASSERT_TRUE(WaitUntil([&] { return SimGetVolume(i) == heldLevel[i]; }, RESTORE_TIMEOUT_MS))
            << "device " << i << " never reached its held volume";
    }

    OutsideProgram other(SIM_LINE_ID);
    Rng rng{SEED};
    Resources start;
    DWORD startTick = 0;
    int volumeChanges = 0, muteChanges = 0;
    for (int n = 0; n < WARM_UP_CHANGES + changes; ++n) {
        if (n == WARM_UP_CHANGES) {
            // Measured after a warm-up, once every lazily made object exists,
            // and at a quiet moment: a handle that a passing call holds for a
            // moment would count at the start, and show as one less at the end.
            start = Measure(process, kestrune.Id());
            for (int look = 0; look < QUIET_LOOKS; ++look) {
                Sleep(QUIET_LOOK_MS);
                Resources again = Measure(process, kestrune.Id());
                if (again.handles < start.handles)
                    start = again;
            }
            startTick = GetTickCount();
            volumeChanges = muteChanges = 0;
        }
        int device = rng.Below(LOCK_COUNT);
        if (rng.Below(10) < 7) {
            // A level that reads as another percentage than the held one.
            DWORD level = static_cast<DWORD>(rng.Below(65536));
            if (LevelToPercent(static_cast<int>(level)) ==
                LevelToPercent(static_cast<int>(heldLevel[device])))
                level = heldLevel[device] > 32768 ? 0 : 65535;
            ASSERT_EQ(other.SetVolume(device, level), MMSYSERR_NOERROR);
            ASSERT_TRUE(WaitUntil([&] { return SimGetVolume(device) == heldLevel[device]; },
                                  RESTORE_TIMEOUT_MS))
                << "change " << n << ": level " << level << " on device " << device
                << " was not undone";
            ++volumeChanges;
        } else {
            ASSERT_EQ(other.SetMute(device, heldMuted[device] ? 0 : 1), MMSYSERR_NOERROR);
            ASSERT_TRUE(WaitUntil([&] { return (SimGetMute(device) != 0) == heldMuted[device]; },
                                  RESTORE_TIMEOUT_MS))
                << "change " << n << ": the mute change on device " << device << " was not undone";
            ++muteChanges;
        }
    }
    DWORD elapsed = GetTickCount() - startTick;
    // Let the last notifications drain before the final count; a handle or
    // page still in use by a passing call goes away, a leak stays.
    Resources end;
    WaitUntil(
        [&] {
            end = Measure(process, kestrune.Id());
            return end.handles == start.handles && end.windows == start.windows &&
                   end.privateBytes <= start.privateBytes + 64 * 1024;
        },
        DRAIN_TIMEOUT_MS);

    printf("%d changes (%d volume, %d mute) in %lu ms after %d warm-up changes\n", changes,
           volumeChanges, muteChanges, static_cast<unsigned long>(elapsed), WARM_UP_CHANGES);
    printf("handles %lu -> %lu, windows %d -> %d, private bytes %lu -> %lu\n",
           static_cast<unsigned long>(start.handles), static_cast<unsigned long>(end.handles),
           start.windows, end.windows, static_cast<unsigned long>(start.privateBytes),
           static_cast<unsigned long>(end.privateBytes));
    if (start.guiCounted) {
        printf("GDI objects %lu -> %lu, USER objects %lu -> %lu\n",
               static_cast<unsigned long>(start.gdiObjects),
               static_cast<unsigned long>(end.gdiObjects),
               static_cast<unsigned long>(start.userObjects),
               static_cast<unsigned long>(end.userObjects));
        EXPECT_EQ(end.gdiObjects, start.gdiObjects);
        EXPECT_EQ(end.userObjects, start.userObjects);
    } else {
        // The windows stand in for the USER objects; GDI objects cannot
        // be counted from outside here.
        printf("GDI and USER object counts: GetGuiResources is not implemented here\n");
    }
    EXPECT_GT(start.handles, 0u);
    EXPECT_EQ(end.handles, start.handles);
    EXPECT_GT(start.windows, 0);
    EXPECT_EQ(end.windows, start.windows);
    EXPECT_GT(start.privateBytes, 0u);
    // No allocation per change: a leak of even 16 bytes a change would show.
    EXPECT_LE(end.privateBytes, start.privateBytes + 64 * 1024);

    CloseHandle(process);
    DWORD status = 99;
    ASSERT_TRUE(kestrune.CloseAndWait(window, &status));
    EXPECT_EQ(status, 0u);
}
