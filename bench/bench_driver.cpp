// Runs Kestrune's benchmarks, each with its floor measured in the same run,
// and prints them as a table. Started by tools/bench under Wine with the
// simulated mixer; it plays "another program" that changes device levels.
//
//   bench_driver.exe [--changes N] [--starts N] [--idle SECONDS --sync DIR]
//                    [--kestrune EXE]
//
// --kestrune benches that Kestrune.exe (an earlier build, to compare) instead
// of the one beside the driver.
//
// The idle figures need the Linux side: for each program it idles, the
// driver writes DIR\ready-NAME, tools/bench measures the CPU time of the
// program and of its wineserver and the wake-ups of the program's threads
// and writes DIR\cpu-NAME ("program server seconds wake-ups"), then
// DIR\done-NAME.
#include <windows.h>
#include <mmsystem.h>
#include <psapi.h>

#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/device_lock.h"
#include "mixer/lock_enforcement.h"
#include "sim/sim_mixer.h"
#include "tests/support/message_boxes.h"
#include "tests/support/message_stream.h"
#include "tests/support/outside_program.h"
#include "tests/support/rng.h"
#include "tray/script_commands.h"
#include "tray/tray_icon.h"
#include "ui/device_watch.h"

namespace {

const int DEVICES = 4;
const int HELD_PERCENT = 50;
const int MIN_INTERVAL_MS = 2;
const int MAX_INTERVAL_MS = 20;
const int MUTE_CHANGES = 200;
// Another program's stream of messages to Kestrune's window during silent
// mute changes, in messages a second, from a few threads: under Wine one
// thread's posts take longer than Kestrune's handling of them.
const int STREAM_PER_SECOND = 10000;
const int STREAM_THREADS = 4;
const DWORD BOX_TIMEOUT_MS = 10000;
const DWORD START_TIMEOUT_MS = 30000;
const DWORD EXIT_TIMEOUT_MS = 15000;
const DWORD SETTLE_MS = 2000;
const int ARRIVALS = 10;
const int COMMAND_RUNS = 20;
// Notice streams: one notice this often, for at most this long, this many.
const double STREAM_NOTICE_MS = 100;
const double STREAM_MS = 3000;
const int STREAMS = 5;
// The most a device's arrival may take to be held; one that takes longer is
// counted as missed.
const DWORD ARRIVAL_TIMEOUT_MS = 5000;
const char KESTRUNE_CLASS[] = "Kestrune";
const char BARE_CLASS[] = "KestruneBenchBare";

double frequency = 1;
std::string ownDir, workDir;

long long Now() {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now.QuadPart;
}

double Ms(long long ticks) {
    return ticks * 1000.0 / frequency;
}

// ---- statistics and the table ----

struct Stats {
    size_t count = 0;
    double median = NAN, p90 = NAN, p99 = NAN, max = NAN;
};

double Percentile(const std::vector<double>& sorted, double q) {
    size_t rank = static_cast<size_t>(ceil(q * sorted.size()));
    return sorted[std::min(sorted.size() - 1, rank > 0 ? rank - 1 : 0)];
}

Stats Summarise(std::vector<double> values) {
    Stats s;
    s.count = values.size();
    if (values.empty())
        return s;
    std::sort(values.begin(), values.end());
    s.median = Percentile(values, 0.5);
    s.p90 = Percentile(values, 0.9);
    s.p99 = Percentile(values, 0.99);
    s.max = values.back();
    return s;
}

void Row(const char* figure, double value, double floor, const char* unit, const char* goal) {
    char ratio[16] = "-";
    if (!isnan(value) && !isnan(floor) && floor > 0)
        snprintf(ratio, sizeof ratio, "%.2f", value / floor);
    char v[32] = "n/a", f[32] = "n/a";
    if (!isnan(value))
        snprintf(v, sizeof v, "%.3f %s", value, unit);
    if (!isnan(floor))
        snprintf(f, sizeof f, "%.3f %s", floor, unit);
    printf("%-44s %16s %16s %7s  %s\n", figure, v, f, ratio, goal);
    fflush(stdout);
}

// ---- files and processes ----

bool WriteText(const std::string& path, const std::string& text) {
    FILE* file = fopen(path.c_str(), "wb");
    if (!file)
        return false;
    fwrite(text.data(), 1, text.size(), file);
    fclose(file);
    return true;
}

std::string ReadText(const std::string& path) {
    std::string text;
    FILE* file = fopen(path.c_str(), "rb");
    if (!file)
        return text;
    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, file)) > 0)
        text.append(buffer, got);
    fclose(file);
    return text;
}

std::string Config(int locks, bool volumeLock, bool muteLock, bool muted) {
    std::string text = "[default]\r\nconfiguredLocks=" + std::to_string(locks) + "\r\n";
    for (int i = 0; i < locks; ++i) {
        text += "[Lock " + std::to_string(i + 1) + "]\r\ndeviceName=Bench Mic " +
                std::to_string(i + 1) + "\r\nvolEnabled=" + (volumeLock ? "true" : "false") +
                "\r\nvolume=" + std::to_string(HELD_PERCENT) +
                "\r\nmuteEnabled=" + (muteLock ? "true" : "false") +
                "\r\nmute=" + (muted ? "true" : "false") + "\r\n";
    }
    return text;
}

void ResetDevices(int count) {
    SimReset();
    for (int i = 0; i < count; ++i)
        SimAddDevice(("Bench Mic " + std::to_string(i + 1)).c_str());
}

struct Child {
    PROCESS_INFORMATION info = {};
    HWND window = nullptr;
    long long started = 0, visible = 0;
};

bool Start(Child& child, const std::string& exe, const std::string& arguments) {
    // No standard handles, as a program started from the desktop has: its
    // diagnostic lines then go nowhere at no cost. (NUL would not do: under
    // Wine every write to it is a round trip to the wineserver.)
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    std::string path = workDir + "\\" + exe;
    std::string commandLine = "\"" + path + "\" " + arguments;
    child.started = Now();
    return CreateProcessA(path.c_str(), &commandLine[0], nullptr, nullptr, TRUE, 0, nullptr,
                          workDir.c_str(), &startup, &child.info) != 0;
}

// Waits for the child's window of the class to be visible, checking every
// millisecond; notes when it was first seen.
bool WaitVisible(Child& child, const char* className) {
    DWORD begin = GetTickCount();
    while (GetTickCount() - begin < START_TIMEOUT_MS) {
        HWND window = FindWindowA(className, nullptr);
        DWORD owner = 0;
        if (window && GetWindowThreadProcessId(window, &owner) && owner == child.info.dwProcessId &&
            IsWindowVisible(window)) {
            child.visible = Now();
            child.window = window;
            return true;
        }
        Sleep(1);
    }
    return false;
}

void Finish(Child& child) {
    if (!child.info.hProcess)
        return;
    if (child.window)
        PostMessageA(child.window, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(child.info.hProcess, EXIT_TIMEOUT_MS) != WAIT_OBJECT_0) {
        fprintf(stderr, "bench: a child did not end; ending it\n");
        TerminateProcess(child.info.hProcess, 1);
        WaitForSingleObject(child.info.hProcess, EXIT_TIMEOUT_MS);
    }
    CloseHandle(child.info.hProcess);
    CloseHandle(child.info.hThread);
    child = Child();
}

SIZE_T PeakWorkingSet(const Child& child) {
    PROCESS_MEMORY_COUNTERS memory = {};
    memory.cb = sizeof memory;
    return GetProcessMemoryInfo(child.info.hProcess, &memory, sizeof memory)
               ? memory.PeakWorkingSetSize
               : 0;
}

// ---- the mixer, as another program ----

OutsideProgram outside(SIM_LINE_ID);

// Reads the log as it fills, so that the ring never overwrites unread events.
struct LogReader {
    unsigned long long next = 0;
    bool lost = false;
    std::vector<SimEvent> events;
    void Begin() {
        next = SimLogEnd();
        events.clear();
        lost = false;
    }
    void Pull() {
        SimEvent event;
        unsigned long long asked = next;
        while (SimLogNext(&next, &event)) {
            lost |= event.sequence != asked;
            events.push_back(event);
            asked = next;
        }
    }
};

DWORD HeldLevel() {
    return static_cast<DWORD>(PercentToLevel(HELD_PERCENT));
}

// A level that reads as another percentage than the held one.
DWORD OtherLevel(Rng& rng) {
    for (;;) {
        DWORD level = static_cast<DWORD>(rng.Between(0, 65535));
        if (LevelToPercent(static_cast<int>(level)) != HELD_PERCENT)
            return level;
    }
}

// Changes volumes of devices 0..devices-1 at random intervals, as another
// program; returns false if a change failed.
bool ChangeVolumes(int devices, int changes, LogReader& log, uint64_t seed) {
    Rng rng{seed};
    for (int i = 0; i < changes; ++i) {
        Sleep(rng.Between(MIN_INTERVAL_MS, MAX_INTERVAL_MS));
        // Read before the change, when the last restore is long done, so the
        // reader does not compete with the program for the mixer's lock.
        log.Pull();
        int device = rng.Between(0, devices - 1);
        if (outside.Set(device, MIXERCONTROL_CONTROLTYPE_VOLUME, OtherLevel(rng)) !=
            MMSYSERR_NOERROR)
            return false;
    }
    Sleep(200);
    log.Pull();
    return true;
}

// ---- the figures ----

struct Delays {
    Stats stats;
    Stats toRead; // to the handler's read of the level, before its write
    int missed = 0;
    bool lost = false;
};

// Waits (bounded) until the process has closed a mixer handle since mark:
// the dead handle of a device that went.
bool WaitForClose(DWORD processId, unsigned long long mark) {
    DWORD begin = GetTickCount();
    while (GetTickCount() - begin < ARRIVAL_TIMEOUT_MS) {
        unsigned long long at = mark;
        SimEvent e;
        while (SimLogNext(&at, &e))
            if (e.processId == processId && e.call == SIM_CALL_CLOSE)
                return true;
        Sleep(1);
    }
    return false;
}

struct Arrivals {
    Stats stats;
    int missed = 0;
};

// A device whose lock waits for it connects, reset to level 0 as a system
// resets it, and the system tells every window: from that notice to the held
// level on the device. The device watch's settle is part of it by design.
// Kestrune starts in the tray, so that no box tells of the absent device.
// Kestrune started in the tray with "Bench Mic 1" connected and a lock that
// waits for "Bench Mic 2"; false when its window did not come.
bool StartWaitingForTheSecondMic(Child& kestrune) {
    ResetDevices(1);
    WriteText(workDir + "\\config.ini", Config(2, true, false, false));
    if (!Start(kestrune, "Kestrune.exe", "/tray"))
        return false;
    DWORD begin = GetTickCount();
    while (!kestrune.window && GetTickCount() - begin < START_TIMEOUT_MS) {
        HWND window = FindWindowA(KESTRUNE_CLASS, nullptr);
        DWORD owner = 0;
        if (window && GetWindowThreadProcessId(window, &owner) &&
            owner == kestrune.info.dwProcessId)
            kestrune.window = window;
        Sleep(1);
    }
    Sleep(SETTLE_MS);
    return kestrune.window != nullptr;
}

Arrivals ArrivalDelays(int arrivals) {
    Arrivals result;
    Child kestrune;
    if (!StartWaitingForTheSecondMic(kestrune)) {
        Finish(kestrune);
        return result;
    }
    std::vector<double> delays;
    for (int i = 0; i < arrivals && kestrune.window; ++i) {
        int device = SimAddDevice("Bench Mic 2");
        long long notice = Now();
        SimAnnounceDeviceChange();
        DWORD waited = GetTickCount();
        while (SimGetVolume(device) != HeldLevel() && GetTickCount() - waited < ARRIVAL_TIMEOUT_MS)
            Sleep(1);
        if (SimGetVolume(device) == HeldLevel())
            delays.push_back(Ms(Now() - notice));
        else
            ++result.missed;
        unsigned long long mark = SimLogEnd();
        SimRemoveDevice(device);
        SimAnnounceDeviceChange();
        if (!WaitForClose(kestrune.info.dwProcessId, mark))
            ++result.missed;
    }
    Finish(kestrune);
    result.stats = Summarise(delays);
    return result;
}

// The same arrival during a stream of notices, one every STREAM_NOTICE_MS
// for up to STREAM_MS (a flaky hub): from the first notice to the held level,
// while the notices keep coming. The device watch's deadline is the floor.
Arrivals StreamLookDelays(int streams) {
    Arrivals result;
    Child kestrune;
    if (!StartWaitingForTheSecondMic(kestrune)) {
        Finish(kestrune);
        return result;
    }
    std::vector<double> delays;
    for (int i = 0; i < streams && kestrune.window; ++i) {
        int device = SimInsertDeviceWithVolume(1, "Bench Mic 2", 0);
        long long first = Now();
        long long held = 0;
        long long lastNotice = 0;
        for (long long now = first; Ms(now - first) < STREAM_MS && !held; now = Now()) {
            if (!lastNotice || Ms(now - lastNotice) >= STREAM_NOTICE_MS) {
                SimAnnounceDeviceChange();
                lastNotice = now;
            }
            if (SimGetVolume(device) == HeldLevel())
                held = Now();
            Sleep(1);
        }
        if (held)
            delays.push_back(Ms(held - first));
        else
            ++result.missed;
        unsigned long long mark = SimLogEnd();
        SimRemoveDevice(device);
        SimAnnounceDeviceChange();
        if (!WaitForClose(kestrune.info.dwProcessId, mark))
            ++result.missed;
        // The next stream starts a burst of its own.
        Sleep(DEVICE_RECHECK_MS + 500);
    }
    Finish(kestrune);
    result.stats = Summarise(delays);
    return result;
}

// Each outside volume change paired with Kestrune's write of the held level
// on the same device, and with its read of the level that comes first: up to
// the read the delay is the loop's, after it the handler's.
Delays RestoreDelays(int locks, int changes) {
    Delays result;
    ResetDevices(DEVICES);
    WriteText(workDir + "\\config.ini", Config(locks, true, false, false));
    Child kestrune;
    if (!Start(kestrune, "Kestrune.exe", "") || !WaitVisible(kestrune, KESTRUNE_CLASS)) {
        Finish(kestrune);
        return result;
    }
    Sleep(SETTLE_MS);
    LogReader log;
    log.Begin();
    bool ok = ChangeVolumes(locks, changes, log, 1000 + locks);
    Finish(kestrune);
    outside.CloseAll();
    if (!ok)
        return result;

    DWORD self = GetCurrentProcessId();
    DWORD volumeIds[DEVICES];
    for (int i = 0; i < DEVICES; ++i) {
        SimDeviceInfo info = {};
        SimGetDevice(i, &info);
        volumeIds[i] = info.volumeId;
    }
    std::vector<long long> pending(DEVICES, -1);
    std::vector<bool> read(DEVICES, false);
    std::vector<double> delays, toRead;
    for (const SimEvent& e : log.events) {
        if (e.result != MMSYSERR_NOERROR || e.device < 0 || e.device >= DEVICES)
            continue;
        if (e.call == SIM_CALL_GET_CONTROL_DETAILS) {
            if (e.processId != self && e.control == volumeIds[e.device] && pending[e.device] >= 0 &&
                !read[e.device]) {
                toRead.push_back(Ms(e.time - pending[e.device]));
                read[e.device] = true;
            }
            continue;
        }
        if (e.call != SIM_CALL_SET_CONTROL_DETAILS)
            continue;
        if (e.processId == self) {
            result.missed += pending[e.device] >= 0;
            pending[e.device] = e.time;
            read[e.device] = false;
        } else if (e.value == HeldLevel() && pending[e.device] >= 0) {
            delays.push_back(Ms(e.time - pending[e.device]));
            pending[e.device] = -1;
        }
    }
    for (long long p : pending)
        result.missed += p >= 0;
    result.stats = Summarise(delays);
    result.toRead = Summarise(toRead);
    result.lost = log.lost;
    return result;
}

// The floor: the bare loop notes the dispatch of the mixer's notification.
Delays DispatchDelays(int changes, bool messageWait) {
    Delays result;
    ResetDevices(1);
    std::string resultFile = workDir + "\\bare-dispatch.txt";
    DeleteFileA(resultFile.c_str());
    Child bare;
    if (!Start(bare, "bench_bare.exe",
               "\"" + resultFile + "\" mixer" + (messageWait ? " msgwait" : "")) ||
        !WaitVisible(bare, BARE_CLASS)) {
        Finish(bare);
        return result;
    }
    Sleep(SETTLE_MS);
    LogReader log;
    log.Begin();
    bool ok = ChangeVolumes(1, changes, log, 1000);
    Finish(bare);
    outside.CloseAll();
    if (!ok)
        return result;

    std::vector<long long> dispatched;
    std::string text = ReadText(resultFile);
    for (size_t at = text.find("dispatch "); at != std::string::npos;
         at = text.find("dispatch ", at + 1))
        dispatched.push_back(atoll(text.c_str() + at + 9));
    std::vector<long long> changed;
    for (const SimEvent& e : log.events)
        if (e.processId == GetCurrentProcessId() && e.call == SIM_CALL_SET_CONTROL_DETAILS &&
            e.result == MMSYSERR_NOERROR)
            changed.push_back(e.time);
    std::vector<double> delays;
    size_t d = 0;
    for (size_t i = 0; i < changed.size(); ++i) {
        while (d < dispatched.size() && dispatched[d] < changed[i])
            ++d;
        bool beforeNext =
            i + 1 == changed.size() || (d < dispatched.size() && dispatched[d] < changed[i + 1]);
        if (d < dispatched.size() && beforeNext)
            delays.push_back(Ms(dispatched[d] - changed[i]));
        else
            ++result.missed;
    }
    result.stats = Summarise(delays);
    result.lost = log.lost;
    return result;
}

struct MuteFigures {
    Stats ms, passes;
    int missed = 0;
};

// Outside mute changes, each paired with Kestrune's write of the held state;
// without a notification only the loop's poll sees them.
MuteFigures MuteRestore(bool notify) {
    MuteFigures result;
    ResetDevices(1);
    WriteText(workDir + "\\config.ini", Config(1, false, true, true));
    Child kestrune;
    if (!Start(kestrune, "Kestrune.exe", "") || !WaitVisible(kestrune, KESTRUNE_CLASS)) {
        Finish(kestrune);
        return result;
    }
    Sleep(SETTLE_MS);
    SimSetNotify(0, notify);
    LogReader log;
    log.Begin();
    Rng rng{77};
    // Changes that only the poll sees come further apart than its pace, so
    // that each is undone before the next: two changes within one pace
    // would be undone by one write and leave one of them unmeasured.
    int shortest = notify ? MIN_INTERVAL_MS : MAX_INTERVAL_MS;
    int longest = notify ? MAX_INTERVAL_MS : 2 * MAX_INTERVAL_MS;
    for (int i = 0; i < MUTE_CHANGES; ++i) {
        Sleep(rng.Between(shortest, longest));
        log.Pull();
        outside.Set(0, MIXERCONTROL_CONTROLTYPE_MUTE, 0);
    }
    Sleep(200);
    log.Pull();
    Finish(kestrune);
    outside.CloseAll();
    SimSetNotify(0, TRUE);

    DWORD self = GetCurrentProcessId();
    long long pending = -1;
    int reads = 0;
    std::vector<double> ms, passes;
    for (const SimEvent& e : log.events) {
        if (e.device != 0 || e.result != MMSYSERR_NOERROR)
            continue;
        if (e.processId == self && e.call == SIM_CALL_SET_CONTROL_DETAILS) {
            result.missed += pending >= 0;
            pending = e.time;
            reads = 0;
        } else if (e.processId != self && pending >= 0) {
            if (e.call == SIM_CALL_GET_CONTROL_DETAILS)
                ++reads;
            else if (e.call == SIM_CALL_SET_CONTROL_DETAILS) {
                ms.push_back(Ms(e.time - pending));
                passes.push_back(reads);
                pending = -1;
            }
        }
    }
    result.ms = Summarise(ms);
    result.passes = Summarise(passes);
    return result;
}

struct StreamFigures {
    Stats ms;
    // Changes that came before the one before them was undone.
    int merged = 0;
    double rate = NAN;
    bool opened = false;
};

// Silent mute changes, as in MuteRestore(false), while a thread of the
// driver posts STREAM_PER_SECOND messages a second to Kestrune's window: in
// the main loop, or (modal) while the About box is open. A restore is timed
// from the first change it undid, so that a poll held off shows in full.
StreamFigures MuteRestoreUnderStream(bool modal) {
    StreamFigures result;
    ResetDevices(1);
    WriteText(workDir + "\\config.ini", Config(1, false, true, true));
    Child kestrune;
    if (!Start(kestrune, "Kestrune.exe", "") || !WaitVisible(kestrune, KESTRUNE_CLASS)) {
        Finish(kestrune);
        return result;
    }
    Sleep(SETTLE_MS);
    SimSetNotify(0, FALSE);
    HWND box = nullptr;
    if (modal) {
        PostMessageA(kestrune.window, WM_COMMAND, IDM_ABOUT, 0);
        box = WaitForMessageBox(kestrune.info.dwProcessId, BOX_TIMEOUT_MS);
    }
    result.opened = !modal || box;
    LogReader log;
    log.Begin();
    if (result.opened) {
        Rng rng{78};
        // Long enough for the whole run of changes; stopped after them.
        std::vector<std::unique_ptr<MessageStream>> streams;
        for (int i = 0; i < STREAM_THREADS; ++i)
            streams.emplace_back(new MessageStream(kestrune.window,
                                                   STREAM_PER_SECOND / STREAM_THREADS,
                                                   MUTE_CHANGES * 2 * MAX_INTERVAL_MS + 1000));
        for (int i = 0; i < MUTE_CHANGES; ++i) {
            Sleep(rng.Between(MAX_INTERVAL_MS, 2 * MAX_INTERVAL_MS));
            log.Pull();
            outside.Set(0, MIXERCONTROL_CONTROLTYPE_MUTE, 0);
        }
        result.rate = 0;
        for (auto& stream : streams) {
            stream->Stop();
            result.rate += stream->Rate();
        }
    }
    // What the stream left queued is taken before the box's OK and the end.
    DWORD begin = GetTickCount();
    while (SimGetMute(0) == 0 && GetTickCount() - begin < EXIT_TIMEOUT_MS)
        Sleep(10);
    log.Pull();
    if (box)
        AnswerMessageBox(box);
    Finish(kestrune);
    outside.CloseAll();
    SimSetNotify(0, TRUE);

    DWORD self = GetCurrentProcessId();
    long long pending = -1;
    std::vector<double> ms;
    for (const SimEvent& e : log.events) {
        if (e.device != 0 || e.result != MMSYSERR_NOERROR || e.call != SIM_CALL_SET_CONTROL_DETAILS)
            continue;
        if (e.processId == self) {
            result.merged += pending >= 0;
            if (pending < 0)
                pending = e.time;
        } else if (pending >= 0) {
            ms.push_back(Ms(e.time - pending));
            pending = -1;
        }
    }
    result.ms = Summarise(ms);
    return result;
}

void StreamRows(const StreamFigures& mainLoop, const StreamFigures& modal) {
    const struct {
        const char* where;
        const StreamFigures& figures;
    } rows[] = {{"main loop", mainLoop}, {"About box open", modal}};
    char label[64];
    for (const auto& row : rows) {
        snprintf(label, sizeof label, "mute restore, message stream, %s, median", row.where);
        Row(label, row.figures.ms.median, MUTE_POLL_PACE_MS, "ms", "within 20 ms");
        snprintf(label, sizeof label, "mute restore, message stream, %s, max", row.where);
        Row(label, row.figures.ms.max, MUTE_POLL_PACE_MS, "ms", "within 50 ms");
        printf("  (%zu restores of %d changes, %d came before the last was undone; %s%.0f "
               "messages a second posted; floor: one pace of the poll)\n",
               row.figures.ms.count, MUTE_CHANGES, row.figures.merged,
               row.figures.opened ? "" : "THE BOX DID NOT OPEN; ", row.figures.rate);
    }
}

struct Idle {
    double programPercent = NAN, serverPercent = NAN, passesPerSecond = NAN;
    // How often the program's threads went to sleep and woke again, as the
    // Linux side counts it (voluntary context switches).
    double wakeupsPerSecond = NAN;
    SIZE_T peakWorkingSet = 0;
};

bool WaitForFile(const std::string& path, DWORD timeoutMs) {
    DWORD begin = GetTickCount();
    while (GetTickCount() - begin < timeoutMs) {
        if (GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES)
            return true;
        Sleep(500);
    }
    return false;
}

// Leaves a program idle while tools/bench measures its CPU time: Kestrune
// with `locks` locks, or the bare loop (bare) making `locks` reads a pass,
// with bench_bare's pause option (" msgwait", " idle"; "" for Sleep(1)).
Idle IdleRun(const std::string& name, bool bare, const char* barePause, int locks,
             const std::string& sync, int seconds) {
    Idle idle;
    ResetDevices(DEVICES);
    std::string resultFile = workDir + "\\bare-idle.txt";
    Child child;
    bool started;
    if (bare) {
        DeleteFileA(resultFile.c_str());
        started = Start(child, "bench_bare.exe",
                        "\"" + resultFile + "\" reads=" + std::to_string(locks) + barePause) &&
                  WaitVisible(child, BARE_CLASS);
    } else {
        WriteText(workDir + "\\config.ini", Config(locks, true, true, true));
        started = Start(child, "Kestrune.exe", "") && WaitVisible(child, KESTRUNE_CLASS);
    }
    if (!started) {
        Finish(child);
        return idle;
    }
    Sleep(SETTLE_MS);
    unsigned long long firstEvent = SimLogEnd();
    long long begin = Now();
    WriteText(sync + "\\ready-" + name, std::to_string(child.info.dwProcessId) + "\n");
    bool measured = WaitForFile(sync + "\\done-" + name, (seconds + 120) * 1000);
    double elapsed = Ms(Now() - begin) / 1000;
    unsigned long long events = SimLogEnd() - firstEvent;
    idle.peakWorkingSet = PeakWorkingSet(child);
    Finish(child);
    if (!measured)
        return idle;
    double program = 0, server = 0, window = 0, wakeups = 0;
    if (sscanf(ReadText(sync + "\\cpu-" + name).c_str(), "%lf %lf %lf %lf", &program, &server,
               &window, &wakeups) == 4 &&
        window > 0) {
        idle.programPercent = 100 * program / window;
        idle.serverPercent = 100 * server / window;
        idle.wakeupsPerSecond = wakeups / window;
    }
    if (bare) {
        double passes = 0, runSeconds = 0;
        if (sscanf(ReadText(resultFile).c_str(), "passes %lf seconds %lf", &passes, &runSeconds) ==
                2 &&
            runSeconds > 0)
            idle.passesPerSecond = passes / runSeconds;
    } else if (locks > 0) {
        // Idle, the only calls are the poll's reads: one per lock and pass.
        idle.passesPerSecond = events / static_cast<double>(locks) / elapsed;
    }
    return idle;
}

// ---- the system timer ----

typedef MMRESULT(WINAPI* TimePeriodCall)(UINT);

// What a conferencing program or a browser does while it runs: it raises the
// system timer to 1 ms with the system winmm's timeBeginPeriod (the winmm
// beside the driver is the simulated mixer, which has no timer calls).
// Returns the call's result, or -1 when the call was not found.
long CallSystemTimer(const char* name) {
    char path[MAX_PATH];
    UINT length = GetSystemDirectoryA(path, MAX_PATH);
    if (length == 0 || length + 12 > MAX_PATH)
        return -1;
    strcat(path, "\\winmm.dll");
    // Loaded once and kept, so that the raised period lasts until it is lowered.
    static HMODULE systemWinmm = LoadLibraryA(path);
    auto call = reinterpret_cast<TimePeriodCall>(
        reinterpret_cast<void*>(systemWinmm ? GetProcAddress(systemWinmm, name) : nullptr));
    return call ? static_cast<long>(call(1)) : -1;
}

// ---- the loop's idle figures ----

struct Idles {
    bool measured = false;
    // The bare loop: with the 1 ms message wait, with Sleep(1), waiting for
    // messages only, with the 1 ms wait and the reads of 1 and 4 locks, and
    // with those reads at the poll's pace.
    Idle bare, sleeping, waitOnly, bareReads[5], pacedReads[5];
    // Kestrune with 0, 1 and 4 locks, and with 4 while the timer is raised.
    Idle kestrune[5], raisedTimer;
    long raised = -1;
};

// tools/bench measures the runs by their names, in this order.
Idles IdleRuns(const std::string& sync, int seconds) {
    Idles idles;
    if (seconds <= 0 || sync.empty())
        return idles;
    idles.measured = true;
    idles.bare = IdleRun("wait", true, " msgwait", 0, sync, seconds);
    for (int locks : {1, 4})
        idles.bareReads[locks] =
            IdleRun("w" + std::to_string(locks), true, " msgwait", locks, sync, seconds);
    const std::string pace = " pace=" + std::to_string(MUTE_POLL_PACE_MS);
    for (int locks : {1, 4})
        idles.pacedReads[locks] =
            IdleRun("p" + std::to_string(locks), true, pace.c_str(), locks, sync, seconds);
    idles.sleeping = IdleRun("sleep", true, "", 0, sync, seconds);
    idles.waitOnly = IdleRun("idle", true, " idle", 0, sync, seconds);
    for (int locks : {0, 1, 4})
        idles.kestrune[locks] =
            IdleRun("k" + std::to_string(locks), false, "", locks, sync, seconds);
    idles.raised = CallSystemTimer("timeBeginPeriod");
    idles.raisedTimer = IdleRun("k4t", false, "", 4, sync, seconds);
    if (idles.raised == TIMERR_NOERROR)
        CallSystemTimer("timeEndPeriod");
    return idles;
}

double Both(const Idle& idle) {
    return idle.programPercent + idle.serverPercent;
}

// The pace of the poll: a mute change that no notification reports waits for
// the next poll, at most one pace.
void MuteRows(const MuteFigures& mute, const Idles& idles) {
    const Idle& bare = idles.bare;
    double passMs = isnan(bare.passesPerSecond) ? NAN : 1000 / bare.passesPerSecond;
    double sleepPassMs =
        isnan(idles.sleeping.passesPerSecond) ? NAN : 1000 / idles.sleeping.passesPerSecond;
    Row("mute restore without notification, median", mute.ms.median, MUTE_POLL_PACE_MS, "ms",
        "within 20 ms");
    Row("mute restore without notification, p99", mute.ms.p99, MUTE_POLL_PACE_MS, "ms", "");
    Row("  vs one pass of bare loop, median", mute.ms.median, passMs, "ms", "(for comparison)");
    Row("  vs bare loop with Sleep(1), median", mute.ms.median, sleepPassMs, "ms",
        "(for comparison)");
    Row("mute restore, poll passes median", mute.passes.median, 1, "", "within 2 passes");
    Row("mute restore, poll passes p99", mute.passes.p99, 1, "", "");
    Row("mute restore, poll passes max", mute.passes.max, 1, "", "");
    printf("  (%zu restores of %d changes, %d unmatched; floor: one pace of the poll)\n",
           mute.ms.count, MUTE_CHANGES, mute.missed);
}

void IdleRows(const Idles& idles, int seconds) {
    if (!idles.measured) {
        printf("  (idle CPU skipped: no --idle/--sync given)\n");
        return;
    }
    const Idle& bare = idles.bare;
    const Idle& waitOnly = idles.waitOnly;
    char label[64];
    for (int locks : {0, 1, 4}) {
        const Idle& k = idles.kestrune[locks];
        snprintf(label, sizeof label, "idle CPU, %d locks, Kestrune", locks);
        Row(label, k.programPercent, waitOnly.programPercent, "%", "");
        snprintf(label, sizeof label, "idle CPU, %d locks, wineserver", locks);
        Row(label, k.serverPercent, waitOnly.serverPercent, "%", "");
        snprintf(label, sizeof label, "idle CPU, %d locks, both", locks);
        Row(label, Both(k), Both(waitOnly), "%", locks == 0 ? "within 1.2x floor" : "");
        snprintf(label, sizeof label, "  vs bare loop with 1 ms wait, both");
        Row(label, Both(k), Both(bare), "%", "(for comparison)");
        snprintf(label, sizeof label, "idle wake-ups per second, %d locks", locks);
        Row(label, k.wakeupsPerSecond, waitOnly.wakeupsPerSecond, "/s",
            locks == 0 ? "0 above floor" : "");
        if (locks == 0)
            continue;
        snprintf(label, sizeof label, "idle poll passes per second, %d locks", locks);
        Row(label, k.passesPerSecond, NAN, "/s", locks == 4 ? "at most 70" : "");
        // Where the rest goes: the same loop making the same mixer reads.
        const Idle& reads = idles.bareReads[locks];
        snprintf(label, sizeof label, "  vs bare loop + %d mixer reads a pass, both", locks);
        Row(label, Both(k), Both(reads), "%", "");
        snprintf(label, sizeof label, "  vs bare loop + %d mixer reads, passes/s", locks);
        Row(label, k.passesPerSecond, reads.passesPerSecond, "/s", "");
        // The reads alone at the poll's pace: what the locks cost Kestrune
        // beyond what reading the devices at that pace costs anyone.
        const Idle& paced = idles.pacedReads[locks];
        snprintf(label, sizeof label, "  vs %d reads every %lu ms alone, both", locks,
                 MUTE_POLL_PACE_MS);
        Row(label, Both(k), Both(paced), "%", "");
        snprintf(label, sizeof label, "  vs %d reads every %lu ms alone, passes/s", locks,
                 MUTE_POLL_PACE_MS);
        Row(label, k.passesPerSecond, paced.passesPerSecond, "/s", "");
    }
    Row("idle CPU, 4 locks against 0 locks, both", Both(idles.kestrune[4]), Both(idles.kestrune[0]),
        "%", "within 1.2x 0 locks");
    const Idle& raised = idles.raisedTimer;
    Row("timer raised to 1 ms, 4 locks, poll passes/s", raised.passesPerSecond, NAN, "/s",
        "at most 70");
    Row("timer raised to 1 ms, 4 locks, wake-ups/s", raised.wakeupsPerSecond,
        waitOnly.wakeupsPerSecond, "/s", "");
    Row("timer raised to 1 ms, 4 locks, idle CPU both", Both(raised), Both(waitOnly), "%", "");
    printf("  (timeBeginPeriod(1) of the system winmm in the driver: %s)\n",
           idles.raised == TIMERR_NOERROR ? "raised"
           : idles.raised < 0             ? "NOT FOUND"
                                          : "FAILED");
    Row("bare loop with 1 ms wait, wake-ups/s", bare.wakeupsPerSecond, waitOnly.wakeupsPerSecond,
        "/s", "(for comparison)");
    Row("bare loop with 1 ms wait, passes/s", bare.passesPerSecond, NAN, "/s", "(counted)");
    Row("bare loop with Sleep(1), idle CPU, both", Both(idles.sleeping), Both(bare), "%",
        "(for comparison)");
    Row("bare loop with Sleep(1), passes per second", idles.sleeping.passesPerSecond,
        bare.passesPerSecond, "/s", "");
    printf("  (CPU as percent of one core over %d s; floor: a bare program that only waits for "
           "messages;\n   wake-ups: voluntary context switches of all the program's threads)\n",
           seconds);
}

struct Startup {
    Stats visible, loaded;
};

// Launch to visible window (and, for Kestrune, to the first poll after all
// four locks are open), median over several starts after one warm-up start.
Startup StartupTimes(bool bare, int starts) {
    Startup result;
    std::vector<double> visible, loaded;
    ResetDevices(DEVICES);
    WriteText(workDir + "\\config.ini", Config(DEVICES, true, false, false));
    for (int run = 0; run <= starts; ++run) {
        LogReader log;
        log.Begin();
        Child child;
        std::string resultFile = workDir + "\\bare-start.txt";
        bool ok = bare ? Start(child, "bench_bare.exe", "\"" + resultFile + "\"") &&
                             WaitVisible(child, BARE_CLASS)
                       : Start(child, "Kestrune.exe", "") && WaitVisible(child, KESTRUNE_CLASS);
        long long ready = -1;
        if (ok && !bare) {
            DWORD begin = GetTickCount();
            int opens = 0;
            while (ready < 0 && GetTickCount() - begin < START_TIMEOUT_MS) {
                log.Pull();
                opens = 0;
                for (const SimEvent& e : log.events) {
                    if (e.processId != child.info.dwProcessId)
                        continue;
                    if (e.call == SIM_CALL_OPEN && e.result == MMSYSERR_NOERROR)
                        ++opens;
                    else if (opens == DEVICES && e.call == SIM_CALL_GET_CONTROL_DETAILS) {
                        ready = e.time;
                        break;
                    }
                }
                Sleep(5);
            }
        }
        long long started = child.started, shown = child.visible;
        Finish(child);
        if (run == 0 || !ok)
            continue;
        visible.push_back(Ms(shown - started));
        if (ready >= 0)
            loaded.push_back(Ms(ready - started));
    }
    result.visible = Summarise(visible);
    result.loaded = Summarise(loaded);
    return result;
}

// A script's command, Kestrune.exe with a command word, from the start of its
// process to its end; the floor is a process that ends at once, started in
// turn with it, so that both meet the same load. Both get standard output to
// NUL, where the command writes its line.
struct RoundTrips {
    Stats command, bare, extra; // extra: command minus the bare start beside it
    int failed = 0;
};

// One process run to its end: its milliseconds, or NAN when it did not end
// with the status.
double RunToEnd(const char* exe, const char* arguments, DWORD status, HANDLE sink) {
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = startup.hStdError = sink;
    PROCESS_INFORMATION info = {};
    std::string path = workDir + "\\" + exe;
    std::string commandLine = "\"" + path + "\" " + arguments;
    long long started = Now();
    DWORD exitCode = 99;
    bool ended = CreateProcessA(path.c_str(), &commandLine[0], nullptr, nullptr, TRUE, 0, nullptr,
                                workDir.c_str(), &startup, &info) &&
                 WaitForSingleObject(info.hProcess, START_TIMEOUT_MS) == WAIT_OBJECT_0 &&
                 GetExitCodeProcess(info.hProcess, &exitCode);
    long long done = Now();
    if (info.hProcess) {
        CloseHandle(info.hProcess);
        CloseHandle(info.hThread);
    }
    return ended && exitCode == status ? Ms(done - started) : NAN;
}

RoundTrips CommandRoundTrips(const char* arguments, DWORD status, int runs) {
    RoundTrips result;
    std::vector<double> command, bare, extra;
    SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
    HANDLE sink = CreateFileA("NUL", GENERIC_WRITE, FILE_SHARE_WRITE, &inheritable, OPEN_EXISTING,
                              0, nullptr);
    // The first pair warms the caches up.
    for (int run = 0; run <= runs; ++run) {
        double floor = RunToEnd("bench_bare.exe", "exit", 0, sink);
        double ms = RunToEnd("Kestrune.exe", arguments, status, sink);
        if (isnan(floor) || isnan(ms))
            ++result.failed;
        else if (run > 0) {
            command.push_back(ms);
            bare.push_back(floor);
            extra.push_back(ms - floor);
        }
    }
    CloseHandle(sink);
    result.command = Summarise(command);
    result.bare = Summarise(bare);
    result.extra = Summarise(extra);
    return result;
}

void CommandRows(const char* what, const RoundTrips& trips) {
    char label[64];
    snprintf(label, sizeof label, "command round trip, %s, median", what);
    Row(label, trips.command.median, trips.bare.median, "ms", "");
    snprintf(label, sizeof label, "command round trip, %s, p90", what);
    Row(label, trips.command.p90, trips.bare.p90, "ms", "");
    Row("  above the bare start beside it, median", trips.extra.median, NAN, "ms", "");
    printf("  (%zu runs after a warm-up, %d failed; floor: a process that ends at once, each "
           "started just before)\n",
           trips.command.count, trips.failed);
}

void PrintCommandRows(int runs) {
    CommandRows("not running", CommandRoundTrips("/status", STATUS_NOT_RUNNING, runs));
    // A running Kestrune holding one device muted: /mute writes it again.
    ResetDevices(1);
    WriteText(workDir + "\\config.ini", Config(1, false, true, true));
    Child kestrune;
    RoundTrips mute, status;
    if (Start(kestrune, "Kestrune.exe", "") && WaitVisible(kestrune, KESTRUNE_CLASS)) {
        Sleep(SETTLE_MS);
        mute = CommandRoundTrips("/mute", STATUS_MUTED, runs);
        status = CommandRoundTrips("/status", STATUS_MUTED, runs);
    }
    Finish(kestrune);
    CommandRows("/mute", mute);
    CommandRows("/status", status);
}

long long FileSize(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data))
        return -1;
    return (static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

void CopyBeside(const char* name) {
    CopyFileA((ownDir + "\\" + name).c_str(), (workDir + "\\" + name).c_str(), FALSE);
}

} // namespace

// Against the device watch's deadline for a look after the first notice.
void PrintStreamLookRows() {
    Arrivals stream = StreamLookDelays(STREAMS);
    Row("look during a notice stream, median", stream.stats.median, DEVICE_LOOK_DEADLINE_MS, "ms",
        "within 1000 ms");
    Row("look during a notice stream, max", stream.stats.max, DEVICE_LOOK_DEADLINE_MS, "ms",
        "within 1000 ms");
    printf("  (%zu streams held of %d, %d missed; a notice every %.0f ms)\n", stream.stats.count,
           STREAMS, stream.missed, STREAM_NOTICE_MS);
}

int main(int argc, char** argv) {
    int changes = 1000, starts = 5, idleSeconds = 0;
    std::string sync, kestrune;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string option = argv[i];
        if (option == "--changes")
            changes = atoi(argv[i + 1]);
        else if (option == "--starts")
            starts = atoi(argv[i + 1]);
        else if (option == "--idle")
            idleSeconds = atoi(argv[i + 1]);
        else if (option == "--sync")
            sync = argv[i + 1];
        else if (option == "--kestrune")
            kestrune = argv[i + 1];
    }
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    frequency = static_cast<double>(f.QuadPart);

    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    ownDir = path;
    ownDir = ownDir.substr(0, ownDir.rfind('\\'));
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    workDir = std::string(temp) + "kestrune-bench";
    CreateDirectoryA(workDir.c_str(), nullptr);
    for (const char* name : {"Kestrune.exe", "winmm.dll", "bench_bare.exe"})
        CopyBeside(name);
    if (!kestrune.empty() &&
        !CopyFileA(kestrune.c_str(), (workDir + "\\Kestrune.exe").c_str(), FALSE)) {
        fprintf(stderr, "bench: cannot copy %s\n", kestrune.c_str());
        return 1;
    }

    printf("%-44s %16s %16s %7s  %s\n", "figure", "Kestrune", "floor", "ratio", "goal");

    // The floors are the bare loop with Kestrune's pause, a wait that a
    // message ends; the same loop with Sleep(1) is shown for comparison.
    Delays floor = DispatchDelays(changes, true);
    Delays sleeping = DispatchDelays(changes, false);
    for (int locks : {1, 4}) {
        Delays restore = RestoreDelays(locks, changes);
        char label[64];
        const char* names[] = {"median", "p90", "p99", "max"};
        double values[] = {restore.stats.median, restore.stats.p90, restore.stats.p99,
                           restore.stats.max};
        double floors[] = {floor.stats.median, floor.stats.p90, floor.stats.p99, floor.stats.max};
        const char* goals[] = {"within 1.5x floor", "", "under 3 ms", ""};
        for (int k = 0; k < 4; ++k) {
            snprintf(label, sizeof label, "restore delay, %d lock%s, %s", locks,
                     locks > 1 ? "s" : "", names[k]);
            Row(label, values[k], floors[k], "ms", goals[k]);
        }
        Row("  to the handler's read, median", restore.toRead.median, floor.stats.median, "ms", "");
        Row("  vs bare loop with Sleep(1), median", restore.stats.median, sleeping.stats.median,
            "ms", "(for comparison)");
        printf("  (%zu restores of %d changes, %d unmatched%s; floor: %zu dispatches, %d "
               "unmatched%s)\n",
               restore.stats.count, changes, restore.missed, restore.lost ? ", LOG OVERFLOWED" : "",
               floor.stats.count, floor.missed, floor.lost ? ", LOG OVERFLOWED" : "");
    }
    Row("bare loop with Sleep(1), dispatch median", sleeping.stats.median, floor.stats.median, "ms",
        "(for comparison)");

    // Against the device watch's own settle, which it waits out by design.
    Arrivals arrival = ArrivalDelays(ARRIVALS);
    Row("device arrival to held, median", arrival.stats.median, DEVICE_SETTLE_MS, "ms",
        "within 1000 ms");
    Row("device arrival to held, max", arrival.stats.max, DEVICE_SETTLE_MS, "ms", "within 1000 ms");
    printf("  (%zu arrivals held of %d, %d missed)\n", arrival.stats.count, ARRIVALS,
           arrival.missed);
    PrintStreamLookRows();
    Row("bare loop with Sleep(1), dispatch p99", sleeping.stats.p99, floor.stats.p99, "ms", "");

    MuteFigures mute = MuteRestore(false);
    MuteFigures notifiedMute = MuteRestore(true);
    Row("mute restore with notification, median", notifiedMute.ms.median, floor.stats.median, "ms",
        "within 1.5x floor");
    Row("mute restore with notification, p99", notifiedMute.ms.p99, floor.stats.p99, "ms", "");
    printf("  (%zu restores of %d changes, %d unmatched; floor: one dispatch of the bare loop)\n",
           notifiedMute.ms.count, MUTE_CHANGES, notifiedMute.missed);
    StreamFigures streamed = MuteRestoreUnderStream(false);
    StreamFigures streamedInBox = MuteRestoreUnderStream(true);
    StreamRows(streamed, streamedInBox);
    Idles idles = IdleRuns(sync, idleSeconds);
    MuteRows(mute, idles);
    IdleRows(idles, idleSeconds);

    Startup kestruneStart = StartupTimes(false, starts);
    Startup bareStart = StartupTimes(true, starts);
    Row("start-up to window visible, median", kestruneStart.visible.median,
        bareStart.visible.median, "ms", "");
    Row("start-up to 4 locks loaded, median", kestruneStart.loaded.median, bareStart.visible.median,
        "ms", "");
    printf("  (%zu and %zu starts after one warm-up each)\n", kestruneStart.visible.count,
           bareStart.visible.count);

    PrintCommandRows(COMMAND_RUNS);

    Row("exe size", FileSize(workDir + "\\Kestrune.exe") / 1024.0,
        FileSize(ownDir + "\\bench_bare.exe") / 1024.0, "KB", "under 300 KB");
    if (idles.measured)
        Row("peak working set, 4 locks", idles.kestrune[4].peakWorkingSet / 1048576.0,
            idles.bare.peakWorkingSet / 1048576.0, "MB", "");
    return 0;
}
