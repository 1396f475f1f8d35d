#include <gtest/gtest.h>

#include <windows.h>
#include <mmsystem.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/loop_pace.h"
#include "app/program.h"
#include "core/device_lock.h"
#include "core/modal_loop.h"
#include "core/process_handles.h"
#include "core/timers.h"
#include "mixer/lock_enforcement.h"
#include "sim/sim_mixer.h"
#include "tests/support/captured_output.h"
#include "tests/support/import_patch.h"
#include "tests/support/main_window_fixture.h"
#include "tests/support/message_boxes.h"
#include "tests/support/message_stream.h"
#include "tests/support/outside_program.h"
#include "tests/support/sim_log.h"
#include "tray/tray_icon.h"

namespace {

// A counter of 10,000 ticks a second: one pace is 150 ticks.
const long long TICKS_PER_SECOND = 10000;
const long long PACE_TICKS = TICKS_PER_SECOND * MUTE_POLL_PACE_MS / 1000;

TEST(LoopPace, PollsAtThePaceOnlyWhileALockIsActiveAndWaitsUntilTheNextPoll) {
    struct Step {
        int locks;
        long long now;
        bool polls;
        DWORD waitMs;
        // Until when the next pass's drain, begun 5 ticks later, may go on.
        long long drainUntil;
    };
    const Step steps[] = {
        // No lock: no poll, a wait for messages only; a drain lasts a pace.
        {0, 1000, false, INFINITE, 1155},
        {1, 1010, true, 15, 1160},  // a lock became active: polled at once
        {1, 1150, false, 1, 1160},  // 10 ticks (1 ms) before the poll
        {1, 1159, false, 1, 1160},  // a part of a millisecond is waited out in full
        {1, 1160, true, 15, 1310},  // due: polled, the next one a pace later
        {2, 1170, true, 15, 1320},  // a second lock: polled at once
        {1, 1200, false, 12, 1320}, // a lock ended: the pace goes on
        {1, 1400, true, 15, 1550},  // long past due: polled, one pace from now
        // The last lock ended: no poll scheduled.
        {0, 1410, false, INFINITE, 1565},
        {1, 1420, true, 15, 1570}, // a lock again: polled at once
    };
    PollSchedule schedule = {};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.now);
        bool polls = PollIsDue(schedule, step.locks, step.now);
        EXPECT_EQ(polls, step.polls);
        RecordPass(schedule, step.locks, polls, step.now, PACE_TICKS);
        EXPECT_EQ(WaitBeforePollMs(schedule, step.now, TICKS_PER_SECOND), step.waitMs);
        EXPECT_EQ(DrainDeadline(schedule, step.now + 5, PACE_TICKS), step.drainUntil);
    }
}

const int DEVICES = 4;
const int SECOND_MS = 1000;
// The most passes, and polls, one second may have at the pace.
const int MOST_PASSES = 70;
const DWORD MUTED = 1;
const int CHANGES = 20;
const DWORD HANDLED_TIMEOUT_MS = 5000;

class LoopPasses : public ::testing::Test {
  protected:
    void SetUp() override {
        SimReset();
        for (int device = 0; device < DEVICES; ++device)
            SimAddDevice(("Mic " + std::to_string(device + 1)).c_str());
        ASSERT_NE(StartMainWindow(), nullptr);
    }
    void TearDown() override {
        outside.CloseAll();
        EXPECT_TRUE(CloseMainWindow());
    }

    // Mute locks holding each device's own (muted) state: the poll reads
    // and finds nothing to write.
    void LockAllMuted() {
        for (int device = 0; device < DEVICES; ++device) {
            SimSetMute(device, MUTED);
            DeviceLockTable[device].flags = LOCK_MUTE;
            DeviceLockTable[device].lockedMute = static_cast<LONG>(MUTED);
            ActivateLock(device);
        }
        RunLoopFor(50);
    }

    OutsideProgram outside{SIM_LINE_ID};
};

// Runs the loop until no message has come for a while (at most a few
// seconds): what the window's start-up leaves queued or timed, slower under
// load, must not be counted as the idle loop's wake-ups.
void WaitForQuiet() {
    const DWORD QUIET_MS = 300, MOST_MS = 5000;
    DWORD start = GetTickCount();
    int exitCode = 0;
    while (GetTickCount() - start < MOST_MS &&
           MsgWaitForMultipleObjectsEx(0, nullptr, QUIET_MS, QS_ALLINPUT, MWMO_INPUTAVAILABLE) !=
               WAIT_TIMEOUT)
        RunLoopPass(&exitCode, 0);
}

// The loop's waits, seen through the program's import of the wait: how many
// there were and how many ended by their own time rather than for input.
// Only the latter are the loop's own wakes; the window system may end a wait
// for input that brings no message at all (on a busy machine, many times a
// second), which is no choice of the loop's.
using WaitCall = DWORD(WINAPI*)(DWORD, const HANDLE*, DWORD, DWORD, DWORD);
struct {
    WaitCall real;
    int waits, timedOut;
} loopWaits = {};

DWORD WINAPI CountedWait(DWORD count, const HANDLE* handles, DWORD ms, DWORD wake, DWORD flags) {
    DWORD result = loopWaits.real(count, handles, ms, wake, flags);
    ++loopWaits.waits;
    loopWaits.timedOut += result == WAIT_TIMEOUT;
    return result;
}

// One second of the program's loop: its passes, its waits, and the
// simulated mixer's log from its start.
struct LoopSecond {
    int passes, waits, timedOut;
    unsigned long long logMark;
};

// Runs the program's loop for one second with the waits the program makes
// (no bound but the next poll), once what came before is handled; a thread
// posts WM_NULL once the second is over, again and again, so that a pass
// that waits for messages only ends too.
LoopSecond RunLoopForASecond() {
    WaitForQuiet();
    LoopSecond second = {};
    void** slot = FindImportSlot("user32.dll", "MsgWaitForMultipleObjectsEx");
    EXPECT_NE(slot, nullptr) << "the wait is not imported by name";
    if (!slot)
        return second;
    loopWaits = {reinterpret_cast<WaitCall>(*slot), 0, 0};
    second.logMark = SimLogEnd();
    std::atomic<bool> over(false);
    DWORD start = GetTickCount();
    // Started after the clock: its first message comes when the second is
    // over, not a second after some earlier moment.
    std::thread waker([&over, start] {
        while (!over) {
            DWORD elapsed = GetTickCount() - start;
            if (elapsed < static_cast<DWORD>(SECOND_MS)) {
                Sleep(SECOND_MS - elapsed);
                continue;
            }
            PostMessageA(mainWindow, WM_NULL, 0, 0);
            Sleep(100);
        }
    });
    WriteSlot(slot, reinterpret_cast<void*>(CountedWait));
    int exitCode = 0;
    while (GetTickCount() - start < static_cast<DWORD>(SECOND_MS)) {
        RunLoopPass(&exitCode);
        ++second.passes;
    }
    WriteSlot(slot, reinterpret_cast<void*>(loopWaits.real));
    over = true;
    waker.join();
    second.waits = loopWaits.waits;
    second.timedOut = loopWaits.timedOut;
    printf("%d passes in a second, %d of them ended by the wait's own time\n", second.passes,
           second.timedOut);
    return second;
}

std::vector<long long> ReadTimes(unsigned long long from, int device) {
    std::vector<long long> times;
    for (const SimEvent& e : SimEventsSince(from))
        if (e.processId == GetCurrentProcessId() && e.device == device &&
            e.call == SIM_CALL_GET_CONTROL_DETAILS)
            times.push_back(e.time);
    return times;
}

TEST_F(LoopPasses, WithoutALockTheLoopOnlyWaitsForMessages) {
    unsigned long long before = SimLogEnd();
    LoopSecond second = RunLoopForASecond();
    // Every pass ends in a wait, and none of them has an end of its own.
    EXPECT_EQ(second.waits, second.passes);
    EXPECT_EQ(second.timedOut, 0) << "the loop woke by itself";
    EXPECT_TRUE(SimEventsSince(before).empty()) << "a poll ran without a lock";
}

TEST_F(LoopPasses, WithLocksTheLoopWakesOnlyAtThePace) {
    LockAllMuted();
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    LoopSecond second = RunLoopForASecond();
    EXPECT_EQ(second.waits, second.passes);
    EXPECT_LE(second.timedOut, MOST_PASSES) << "the loop woke by itself more often than its pace";
    for (int device = 0; device < DEVICES; ++device) {
        SCOPED_TRACE(device);
        std::vector<long long> reads = ReadTimes(second.logMark, device);
        EXPECT_LE(static_cast<int>(reads.size()), MOST_PASSES);
        // The poll still runs: on an idle machine about 66 times.
        ASSERT_GE(reads.size(), 10u);
        // One pace between two polls on average, and no poll right after
        // another. A busy machine may hold the program up between taking
        // the clock and reading a device, which makes the gap after that
        // read short: a few such gaps are allowed, a loop that polls in
        // bursts has one in every other gap.
        double averageMs = (reads.back() - reads.front()) * 1000.0 / frequency.QuadPart /
                           static_cast<double>(reads.size() - 1);
        EXPECT_GE(averageMs, MUTE_POLL_PACE_MS - 0.5);
        size_t shortGaps = 0;
        for (size_t i = 1; i < reads.size(); ++i)
            shortGaps += (reads[i] - reads[i - 1]) * 2000 < MUTE_POLL_PACE_MS * frequency.QuadPart;
        EXPECT_LE(shortGaps, reads.size() / 10);
    }
    EXPECT_TRUE(SimWritesSince(second.logMark).empty());
}

// The slowest poll still counted as at its pace, in polls a second: a poll
// held off by the queue makes far fewer.
const double FEWEST_POLLS = 30;
// A stream the loop keeps up with: each message wakes a pass of its own. And
// one it cannot: a backlog that the stream keeps from ever emptying.
const int MODERATE_STREAM = 1000;
const int BUSY_STREAM = 10000, BUSY_BACKLOG = 10000;

double PerSecond(long long ticks) {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(ticks) / frequency.QuadPart;
}

long long CounterNow() {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now.QuadPart;
}

// The program's polls of device 0 a second between two counter values.
double PollsPerSecond(unsigned long long from, long long first, long long last) {
    int reads = 0;
    for (long long time : ReadTimes(from, 0))
        reads += time >= first && time <= last;
    return reads / PerSecond(last - first);
}

// Whether the program wrote the held (muted) state back to device 0 after
// `changed` and before `last`.
bool RestoredBetween(unsigned long long from, long long changed, long long last) {
    for (const SimEvent& e : SimWritesSince(from, GetCurrentProcessId()))
        if (e.device == 0 && e.value == MUTED && e.time > changed && e.time < last)
            return true;
    return false;
}

// A program that keeps posting to the window: whether the loop keeps up
// with it or not, the poll keeps its pace, neither once a pass (a pass for
// every message) nor held off until the queue is empty. A silent unmute is
// undone while the stream still runs.
TEST_F(LoopPasses, WhileMessagesStreamInThePollKeepsItsPace) {
    LockAllMuted();
    const struct {
        const char* what;
        int perSecond, backlog;
    } streams[] = {
        {"a pass for each message", MODERATE_STREAM, 0},
        {"a queue that never empties", BUSY_STREAM, BUSY_BACKLOG},
    };
    for (const auto& s : streams) {
        SCOPED_TRACE(s.what);
        WaitForQuiet();
        unsigned long long before = SimLogEnd();
        MessageStream stream(mainWindow, s.perSecond, SECOND_MS, s.backlog);
        long long changed = 0;
        int exitCode = 0;
        // Bounded by the stream: a loop that never gets out of its drain is
        // let out once the stream ends.
        while (!stream.Over()) {
            if (!changed && stream.Began() && PerSecond(CounterNow() - stream.Began()) > 0.5) {
                SimSetMute(0, 0);
                changed = CounterNow();
            }
            RunLoopPass(&exitCode);
        }
        double polls = PollsPerSecond(before, stream.Began(), stream.Ended());
        printf("%s: %.0f polls a second, %lld messages posted (%.0f a second)\n", s.what, polls,
               stream.Posted(), stream.Rate());
        EXPECT_GE(polls, FEWEST_POLLS) << "the poll was held off";
        EXPECT_LE(polls, MOST_PASSES) << "a poll on every pass";
        EXPECT_TRUE(changed && RestoredBetween(before, changed, stream.Ended()))
            << "the silent unmute stayed while the stream ran";
        // What the stream left in the queue, before the next one.
        RunLoopUntil([] { return SimGetMute(0) == MUTED; }, HANDLED_TIMEOUT_MS);
    }
    WaitForQuiet();
}

// The modal loops that run instead of the main loop: a message box and the
// tray menu, each opened on this thread and ended from another.
enum ModalLoop { MESSAGE_BOX, TRAY_MENU };
const int MODAL_TIMEOUT_MS = 5000;

// While the modal loop runs: the span measured, and the moment of a silent
// unmute in its middle (counter values).
struct ModalSpan {
    long long began = 0, ended = 0, changed = 0;
};

// Opens the modal loop on this thread; another thread waits for its window,
// keeps it open for a second (with a message stream when perSecond is not
// 0), unmutes device 0 silently half-way, then ends the loop.
ModalSpan RunModalLoop(ModalLoop loop, int perSecond, int backlog) {
    ModalSpan span;
    std::thread closer([&] {
        const char* className = loop == MESSAGE_BOX ? MESSAGE_BOX_CLASS : MENU_CLASS;
        HWND window = WaitForTopWindow(GetCurrentProcessId(), className, MODAL_TIMEOUT_MS);
        if (!window)
            return;
        span.began = CounterNow();
        {
            std::unique_ptr<MessageStream> stream;
            if (perSecond)
                stream.reset(new MessageStream(mainWindow, perSecond, SECOND_MS, backlog));
            Sleep(SECOND_MS / 2);
            SimSetMute(0, 0);
            span.changed = CounterNow();
            Sleep(SECOND_MS / 2);
            span.ended = CounterNow();
        }
        // Queued behind what the stream left: the loop ends once it has
        // taken all of it.
        if (loop == MESSAGE_BOX)
            PostMessageA(window, WM_COMMAND, IDOK, 0);
        else
            PostMessageA(window, WM_KEYDOWN, VK_ESCAPE, 0);
    });
    if (loop == MESSAGE_BOX)
        PollingMessageBox(mainWindow, "A box", "Kestrune", MB_OK);
    else
        SendMessageA(mainWindow, WM_TRAYICON, TRAY_ICON_ID, WM_RBUTTONDOWN);
    closer.join();
    return span;
}

TEST_F(LoopPasses, InAModalLoopThePollKeepsItsPaceWhateverComes) {
    LockAllMuted();
    const struct {
        const char* what;
        ModalLoop loop;
        int perSecond, backlog;
    } cases[] = {
        {"a box", MESSAGE_BOX, 0, 0},
        {"a box, messages streaming", MESSAGE_BOX, BUSY_STREAM, BUSY_BACKLOG},
        {"the tray menu", TRAY_MENU, 0, 0},
        {"the tray menu, messages streaming", TRAY_MENU, BUSY_STREAM, BUSY_BACKLOG},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WaitForQuiet();
        unsigned long long before = SimLogEnd();
        ModalSpan span = RunModalLoop(c.loop, c.perSecond, c.backlog);
        ASSERT_NE(span.ended, 0) << "the modal loop did not open";
        EXPECT_FALSE(InModalLoop());
        double polls = PollsPerSecond(before, span.began, span.ended);
        printf("%s: %.0f polls a second\n", c.what, polls);
        EXPECT_GE(polls, FEWEST_POLLS) << "the poll was held off";
        EXPECT_LE(polls, MOST_PASSES) << "the poll ran more often than its pace";
        EXPECT_TRUE(RestoredBetween(before, span.changed, span.ended))
            << "the silent unmute stayed while the modal loop ran";
        RunLoopUntil([] { return SimGetMute(0) == MUTED; }, HANDLED_TIMEOUT_MS);
    }
    WaitForQuiet();
}

// The ticks of the poll's timer that this thread takes, counted by a hook of
// the test's own. The window's other timers (the tray icon's retries while
// the shell refuses it, the looks at the devices) are not the poll's, and
// on a busy machine one of them may tick in the second.
struct {
    HHOOK hook;
    int timers;
} timerCount = {};

LRESULT CALLBACK CountTimers(int code, WPARAM removal, LPARAM lParam) {
    const MSG* message = reinterpret_cast<const MSG*>(lParam);
    if (code == HC_ACTION && removal == PM_REMOVE && message->message == WM_TIMER &&
        message->hwnd == mainWindow && message->wParam == MODAL_POLL_TIMER)
        ++timerCount.timers;
    return CallNextHookEx(timerCount.hook, code, removal, lParam);
}

// With no lock there is nothing to poll: a box or the menu left open wakes
// the program for nothing at all.
TEST_F(LoopPasses, AModalLoopWithoutALockWakesNothing) {
    for (ModalLoop loop : {MESSAGE_BOX, TRAY_MENU}) {
        SCOPED_TRACE(loop == MESSAGE_BOX ? "a box" : "the tray menu");
        WaitForQuiet();
        timerCount.timers = 0;
        timerCount.hook =
            SetWindowsHookExA(WH_GETMESSAGE, CountTimers, nullptr, GetCurrentThreadId());
        ASSERT_NE(timerCount.hook, nullptr);
        ModalSpan span = RunModalLoop(loop, 0, 0);
        UnhookWindowsHookEx(timerCount.hook);
        ASSERT_NE(span.ended, 0) << "the modal loop did not open";
        EXPECT_EQ(timerCount.timers, 0) << "the poll's timer ticked";
    }
}

// Each of a few outside mute changes is paired with the program's write
// that undoes it; returns the delays in milliseconds. The changes come from
// another thread while the loop waits as the program's loop does, at random
// points of the pace.
std::vector<double> RestoreDelays(OutsideProgram& outside) {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    std::vector<double> delays;
    DWORD self = GetCurrentProcessId();
    for (int change = 0; change < CHANGES; ++change) {
        unsigned long long before = SimLogEnd();
        std::atomic<bool> set(false);
        std::thread other([&] {
            Sleep(3 + change * 7 % 13);
            outside.SetMute(0, 0);
            set = true;
        });
        int exitCode = 0;
        DWORD start = GetTickCount();
        bool restored = false;
        long long changed = 0;
        while (!restored && GetTickCount() - start < HANDLED_TIMEOUT_MS) {
            RunLoopPass(&exitCode, HANDLED_TIMEOUT_MS);
            if (!set)
                continue;
            changed = 0;
            for (const SimEvent& e : SimEventsSince(before)) {
                if (e.device != 0 || e.call != SIM_CALL_SET_CONTROL_DETAILS || e.processId != self)
                    continue;
                if (e.value == 0 && changed == 0)
                    changed = e.time;
                else if (e.value == MUTED && changed != 0) {
                    delays.push_back((e.time - changed) * 1000.0 / frequency.QuadPart);
                    restored = true;
                }
            }
        }
        other.join();
        if (!restored)
            ADD_FAILURE() << "change " << change << " was not undone";
    }
    return delays;
}

double Median(std::vector<double> values) {
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

TEST_F(LoopPasses, ANotifiedMuteChangeIsUndoneAtOnceAnUnnotifiedOneWithinThePace) {
    LockAllMuted();
    {
        // The notification ends the loop's wait: well within the half pace
        // that a change coming at a random moment would wait for the poll.
        CapturedOutput output;
        std::vector<double> delays = RestoreDelays(outside);
        EXPECT_LT(Median(delays), MUTE_POLL_PACE_MS / 2.0);
        EXPECT_NE(output.Text().find("Mute state changed!"), std::string::npos);
    }
    // The echo of the last write back may still be on its way.
    RunLoopFor(50);
    SimSetNotify(0, FALSE);
    CapturedOutput output;
    std::vector<double> delays = RestoreDelays(outside);
    // The next poll undoes it: within one pace on an idle machine; a busy
    // one adds delays of its own, so a second pace is allowed here (a poll
    // left to the system timer's tick, or none at all, still fails).
    EXPECT_LE(Median(delays), 2.0 * MUTE_POLL_PACE_MS);
    EXPECT_EQ(output.Text(), "") << "no notification came: the poll did it";
    SimSetNotify(0, TRUE);
}

} // namespace
