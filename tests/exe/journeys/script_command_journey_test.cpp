// Journeys of the commands for scripts: "Kestrune.exe /mute" and its kin run
// as a second process, as a script, a stream deck or the task scheduler runs
// them, with and without a running Kestrune; each is checked by its exit
// status, its line, the simulated devices and what it did not do (show a
// window, look at the devices, start Kestrune). The running Kestrune is also
// sent forged and malformed command messages, and is made to hang.
#include <gtest/gtest.h>

#include <windows.h>
#include <tlhelp32.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "app/script_client.h"
#include "sim/sim_mixer.h"
#include "tests/support/fresh_install.h"
#include "tests/support/kestrune_windows.h"
#include "tests/support/sim_log.h"
#include "tray/script_commands.h"

namespace {

const char DESK_MIC[] = "Desk Microphone";
const char HEADSET_MIC[] = "USB Headset Mic";
const char LINE_IN[] = "Line In";
// A command process: a start under Wine, and at most the answer's bound.
const int COMMAND_TIMEOUT_MS = 30000;
// How long a Kestrune is kept busy: longer than a command takes to start,
// shorter than the bound of its wait for the answer.
const DWORD BUSY_MS = SCRIPT_ANSWER_TIMEOUT_MS - 2000;

// What a command process did.
struct CommandRun {
    bool ended = false;
    DWORD status = 99;
    std::string output;
    DWORD processId = 0;
    DWORD ms = 0;
    // Its calls into the mixer, and the windows it made, while it ran.
    std::vector<SimEvent> mixerCalls;
    std::vector<std::string> windows;
};

// The threads of a process, as they are now.
std::vector<DWORD> ThreadsOf(DWORD processId) {
    std::vector<DWORD> threads;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return threads;
    THREADENTRY32 entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
        if (entry.th32OwnerProcessID == processId)
            threads.push_back(entry.th32ThreadID);
    CloseHandle(snapshot);
    return threads;
}

// The windows that processes make while it lives: an out-of-context event
// hook, whose events come to this thread's queue, each with the thread that
// made the window (which may be gone, with its window, by then).
class WindowCreations {
  public:
    WindowCreations() {
        created().clear();
        hook_ = SetWinEventHook(EVENT_OBJECT_CREATE, EVENT_OBJECT_CREATE, nullptr, OnEvent, 0, 0,
                                WINEVENT_OUTOFCONTEXT);
    }
    ~WindowCreations() {
        if (hook_)
            UnhookWinEvent(hook_);
    }
    bool Installed() const { return hook_ != nullptr; }
    // Lets the events queued so far in (those of a window of its own made
    // now come after them), then the classes of the windows that these
    // threads made ("?" for a window gone already).
    std::vector<std::string> Of(const std::vector<DWORD>& threads) {
        HWND marker = CreateWindowExA(0, "Static", "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                      nullptr, nullptr);
        WaitUntil(
            [&] {
                MSG message;
                while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
                    DispatchMessageA(&message);
                return std::any_of(created().begin(), created().end(),
                                   [&](const Creation& c) { return c.window == marker; });
            },
            REACT_TIMEOUT_MS);
        DestroyWindow(marker);
        std::vector<std::string> classes;
        for (const Creation& c : created())
            if (std::find(threads.begin(), threads.end(), c.threadId) != threads.end())
                classes.push_back(c.className.empty() ? "?" : c.className);
        return classes;
    }

  private:
    struct Creation {
        HWND window;
        DWORD threadId;
        std::string className;
    };
    static std::vector<Creation>& created() {
        static std::vector<Creation> list;
        return list;
    }
    static void CALLBACK OnEvent(HWINEVENTHOOK, DWORD, HWND window, LONG object, LONG,
                                 DWORD threadId, DWORD) {
        if (object == OBJID_WINDOW && window)
            created().push_back({window, threadId, ClassName(window)});
    }
    HWINEVENTHOOK hook_ = nullptr;
};

class ScriptCommandJourney : public FreshInstall {
  protected:
    void SetUp() override {
        FreshInstall::SetUp();
        SimAddDevice(DESK_MIC);
        SimAddDevice(HEADSET_MIC);
        SimAddDevice(LINE_IN);
    }
    void TearDown() override {
        if (window_ && IsWindow(window_)) {
            DWORD status = 99;
            EXPECT_TRUE(kestrune_.CloseAndWait(window_, &status));
        }
    }

    // Kestrune with these locks, each with its tab.
    void StartWith(const std::vector<LockSettings>& locks) {
        ASSERT_TRUE(WriteFileBytes(config_, ConfigText(locks)));
        window_ = Start(kestrune_);
        ASSERT_NE(window_, nullptr);
        std::vector<std::string> tabs;
        for (const LockSettings& lock : locks)
            tabs.push_back(lock.deviceName);
        tabs.push_back("+");
        HWND strip = FindControl(window_, IDC_TABS);
        ASSERT_TRUE(WaitUntil([&] { return TabTexts(strip) == tabs; }));
    }

    // Runs Kestrune.exe with the arguments from the install folder, as a
    // script does, with its standard output to a pipe, and waits for its end.
    CommandRun Run(const std::string& arguments) {
        CommandRun run;
        unsigned long long mark = SimLogEnd();
        KestruneProcess command;
        DWORD start = GetTickCount();
        if (!command.Start(install_.Path(), SW_SHOWNORMAL, arguments))
            return run;
        run.processId = command.Id();
        std::vector<DWORD> threads = ThreadsOf(run.processId);
        run.ended = WaitUntil(
            [&] {
                // The hook's events come while this thread looks at its queue.
                MSG message;
                while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
                    DispatchMessageA(&message);
                return command.WaitForExit(0, &run.status);
            },
            COMMAND_TIMEOUT_MS);
        run.ms = GetTickCount() - start;
        run.output = command.Output();
        run.windows = creations_.Of(threads);
        for (const SimEvent& e : SimEventsSince(mark))
            if (e.processId == run.processId)
                run.mixerCalls.push_back(e);
        return run;
    }

    // The command ended with the status and wrote exactly its line, having
    // looked at no device and made no window.
    void ExpectAnswer(const CommandRun& run, CommandStatus status, const char* line) {
        ASSERT_TRUE(run.ended) << "the command did not end";
        EXPECT_EQ(run.status, static_cast<DWORD>(status)) << run.output;
        EXPECT_EQ(run.output, std::string(line) + "\r\n");
        EXPECT_TRUE(run.mixerCalls.empty()) << run.mixerCalls.size() << " mixer calls, the first "
                                            << SimCallName(run.mixerCalls[0].call);
        EXPECT_TRUE(run.windows.empty())
            << run.windows.size() << " windows, the first " << run.windows[0];
    }

    WindowCreations creations_;
    KestruneProcess kestrune_;
    HWND window_ = nullptr;
};

// A valid command message, sent from this process as a script's start would.
COPYDATASTRUCT Message(ULONG_PTR tag, const void* data, DWORD size) {
    return {tag, size, const_cast<void*>(data)};
}

bool SendCopyData(HWND window, const COPYDATASTRUCT& message, DWORD_PTR* answer) {
    return SendMessageTimeoutA(window, WM_COPYDATA, 0,
                               reinterpret_cast<LPARAM>(const_cast<COPYDATASTRUCT*>(&message)),
                               SMTO_ABORTIFHUNG, 5000, answer) != 0;
}

TEST_F(ScriptCommandJourney, WithoutKestruneEveryCommandSaysNotRunningAndStartsNothing) {
    ASSERT_TRUE(creations_.Installed());
    for (const char* arguments : {"/mute", "-unmute", "/TOGGLE", "-Status", "/tray /status"}) {
        SCOPED_TRACE(arguments);
        CommandRun run = Run(arguments);
        ExpectAnswer(run, STATUS_NOT_RUNNING, "not running");
        EXPECT_EQ(FindWindowA("Kestrune", nullptr), nullptr);
    }
    EXPECT_FALSE(FileExists(config_)) << "nothing was started";

    // The hook sees the windows of a start that makes them.
    KestruneProcess kestrune;
    HWND window = Start(kestrune);
    ASSERT_NE(window, nullptr);
    std::vector<std::string> made = creations_.Of(ThreadsOf(kestrune.Id()));
    EXPECT_NE(std::find(made.begin(), made.end(), "Kestrune"), made.end());
    DWORD status = 99;
    EXPECT_TRUE(kestrune.CloseAndWait(window, &status));
}

TEST_F(ScriptCommandJourney, EachCommandActsOnTheMuteLocksAndAnswersWhatTheDevicesRead) {
    // The desk mic held unmuted, the headset held muted, line in without a
    // mute lock.
    StartWith({{DESK_MIC, false, 100, true, false},
               {HEADSET_MIC, false, 100, true, true},
               {LINE_IN, true, 50, false, false}});
    ASSERT_TRUE(WaitUntil([] { return SimGetMute(1) != 0; }));
    // In the tray: no command brings it back.
    PostMessageA(window_, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindowVisible(window_); }));

    unsigned long long mark = SimLogEnd();
    ExpectAnswer(Run("/status"), STATUS_UNMUTED, "unmuted");
    EXPECT_TRUE(SimWritesSince(mark).empty()) << "the status changes nothing";

    // Held both ways: /unmute unmutes the one held muted (where the key
    // would mute both).
    ExpectAnswer(Run("/unmute"), STATUS_UNMUTED, "unmuted");
    EXPECT_EQ(SimGetMute(0), 0u);
    EXPECT_EQ(SimGetMute(1), 0u);

    ExpectAnswer(Run("-MUTE"), STATUS_MUTED, "muted");
    EXPECT_NE(SimGetMute(0), 0u);
    EXPECT_NE(SimGetMute(1), 0u);
    // Held, not merely written: another program's unmute is undone.
    ASSERT_EQ(RunMixerTool("set 0 mute 0").status, 0);
    EXPECT_TRUE(WaitUntil([] { return SimGetMute(0) != 0; }));
    ExpectAnswer(Run("/Status"), STATUS_MUTED, "muted");

    // What the mute key does, both ways.
    ExpectAnswer(Run("/toggle"), STATUS_UNMUTED, "unmuted");
    EXPECT_EQ(SimGetMute(0), 0u);
    EXPECT_EQ(SimGetMute(1), 0u);
    ExpectAnswer(Run("-toggle"), STATUS_MUTED, "muted");
    EXPECT_NE(SimGetMute(0), 0u);

    // A device that does not take the state: refused.
    SimSetFault(1, SIM_FAULT_WRITE, MMSYSERR_ERROR);
    ExpectAnswer(Run("/unmute"), STATUS_REFUSED, "refused");
    EXPECT_EQ(SimGetMute(0), 0u);
    EXPECT_NE(SimGetMute(1), 0u);
    ExpectAnswer(Run("/status"), STATUS_REFUSED, "refused");
    SimSetFault(1, SIM_FAULT_WRITE, 0);
    EXPECT_TRUE(WaitUntil([] { return SimGetMute(1) == 0; })) << "held, once it takes it";
    ExpectAnswer(Run("/status"), STATUS_UNMUTED, "unmuted");

    // Line In was never touched, and the window never came back.
    EXPECT_EQ(SimGetMute(2), 0u);
    EXPECT_FALSE(IsWindowVisible(window_));

    // Without a command word, a second start brings the window forward and
    // ends, as ever.
    KestruneProcess second;
    ASSERT_TRUE(second.Start(install_.Path()));
    DWORD status = 99;
    EXPECT_TRUE(second.WaitForExit(COMMAND_TIMEOUT_MS, &status));
    EXPECT_EQ(status, 0u);
    EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(window_) != FALSE; }));

    // Saved as the commands left the held states.
    DWORD closed = 99;
    ASSERT_TRUE(kestrune_.CloseAndWait(window_, &closed));
    window_ = nullptr;
    EXPECT_EQ(ReadFileBytes(config_), ConfigText({{DESK_MIC, false, 100, true, false},
                                                  {HEADSET_MIC, false, 100, true, false},
                                                  {LINE_IN, true, 50, false, false}}));
}

TEST_F(ScriptCommandJourney, WithoutAMuteLockTheCommandsSayNoMuteLockAndTouchNothing) {
    StartWith({{DESK_MIC, true, 60, false, false}});
    unsigned long long mark = SimLogEnd();
    for (const char* arguments : {"/mute", "/toggle", "/status", "/unmute"}) {
        SCOPED_TRACE(arguments);
        ExpectAnswer(Run(arguments), STATUS_NO_MUTE_LOCK, "no mute lock");
    }
    EXPECT_TRUE(SimWritesSince(mark).empty());
    EXPECT_EQ(SimGetMute(0), 0u);
}

TEST_F(ScriptCommandJourney, AForgedOrMalformedCommandMessageIsAnsweredZeroAndIgnored) {
    StartWith({{DESK_MIC, false, 100, true, false}});
    const DWORD tag = static_cast<DWORD>(SCRIPT_COMMAND_TAG);
    const ScriptCommandData mute = {tag, SCRIPT_MUTE};
    const ScriptCommandData otherTag = {tag + 1, SCRIPT_MUTE};
    const ScriptCommandData noCommand = {tag, NO_SCRIPT_COMMAND};
    const ScriptCommandData pastLast = {tag, SCRIPT_COMMAND_COUNT};
    const ScriptCommandData huge = {tag, 0xFFFFFFFF};
    const DWORD longer[3] = {tag, SCRIPT_MUTE, 0};
    struct Case {
        const char* what;
        COPYDATASTRUCT message;
    } cases[] = {
        {"another dwData", Message(SCRIPT_COMMAND_TAG + 1, &mute, sizeof mute)},
        {"dwData 0", Message(0, &mute, sizeof mute)},
        {"shorter", Message(SCRIPT_COMMAND_TAG, &mute, sizeof mute - 1)},
        {"longer", Message(SCRIPT_COMMAND_TAG, longer, sizeof longer)},
        {"no data", Message(SCRIPT_COMMAND_TAG, nullptr, 0)},
        {"another tag inside", Message(SCRIPT_COMMAND_TAG, &otherTag, sizeof otherTag)},
        {"no command", Message(SCRIPT_COMMAND_TAG, &noCommand, sizeof noCommand)},
        {"past the last command", Message(SCRIPT_COMMAND_TAG, &pastLast, sizeof pastLast)},
        {"a huge command", Message(SCRIPT_COMMAND_TAG, &huge, sizeof huge)},
    };
    unsigned long long mark = SimLogEnd();
    for (const Case& c : cases) {
        DWORD_PTR answer = 99;
        EXPECT_TRUE(SendCopyData(window_, c.message, &answer)) << c.what;
        EXPECT_EQ(answer, 0u) << c.what;
    }
    ASSERT_TRUE(LoopPassesGoneBy(window_));
    EXPECT_TRUE(SimWritesSince(mark).empty());
    EXPECT_EQ(SimGetMute(0), 0u);

    // The same sending with a well-formed command is taken.
    DWORD_PTR answer = 0;
    EXPECT_TRUE(SendCopyData(window_, Message(SCRIPT_COMMAND_TAG, &mute, sizeof mute), &answer));
    EXPECT_EQ(answer, static_cast<DWORD_PTR>(AnswerFor(STATUS_MUTED)));
    EXPECT_NE(SimGetMute(0), 0u);
}

// A Kestrune that is busy for a few seconds is waited for; one that does not
// answer at all counts as not running. The system may give up on a window
// at once rather than wait out the bound when it has taken no message for
// seconds (counted as hung): the busy one is sent a message just before it
// stops, so that its wait is the bound's.
TEST_F(ScriptCommandJourney, AKestruneThatDoesNotAnswerCountsAsNotRunningWithinTheBound) {
    StartWith({{DESK_MIC, false, 100, true, true}});
    HANDLE thread =
        OpenThread(THREAD_SUSPEND_RESUME, FALSE, GetWindowThreadProcessId(window_, nullptr));
    ASSERT_NE(thread, nullptr);

    ASSERT_NE(SendMessageTimeoutA(window_, WM_NULL, 0, 0, SMTO_BLOCK, 5000, nullptr), 0);
    ASSERT_NE(SuspendThread(thread), static_cast<DWORD>(-1));
    std::thread busy([thread] {
        Sleep(BUSY_MS);
        ResumeThread(thread);
    });
    CommandRun late = Run("/unmute");
    busy.join();
    ExpectAnswer(late, STATUS_UNMUTED, "unmuted");
    EXPECT_EQ(SimGetMute(0), 0u);

    ASSERT_NE(SuspendThread(thread), static_cast<DWORD>(-1));
    CommandRun hung = Run("/mute");
    ResumeThread(thread);
    CloseHandle(thread);
    ExpectAnswer(hung, STATUS_NOT_RUNNING, "not running");

    // Once it answers again, so do the commands; the one that timed out may
    // have been carried out meanwhile, as the running one got to it.
    CommandRun again = Run("/mute");
    ExpectAnswer(again, STATUS_MUTED, "muted");
    EXPECT_NE(SimGetMute(0), 0u);
}

TEST_F(ScriptCommandJourney, WithoutStandardOutputTheLineGoesToTheConsoleOfWhatStartedIt) {
    // This program takes a console of its own, whose screen it can read, as
    // a command prompt's; its own standard handles are put back afterwards.
    HANDLE handles[] = {GetStdHandle(STD_INPUT_HANDLE), GetStdHandle(STD_OUTPUT_HANDLE),
                        GetStdHandle(STD_ERROR_HANDLE)};
    FreeConsole();
    ASSERT_TRUE(AllocConsole());
    HANDLE screen =
        CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(screen, INVALID_HANDLE_VALUE);

    // Started as a prompt starts a windowed program: no standard handles.
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    PROCESS_INFORMATION info = {};
    std::string exe = install_.File("Kestrune.exe");
    std::string commandLine = "\"" + exe + "\" /status";
    ASSERT_TRUE(CreateProcessA(exe.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr,
                               install_.Path().c_str(), &startup, &info));
    DWORD status = 99;
    EXPECT_EQ(WaitForSingleObject(info.hProcess, COMMAND_TIMEOUT_MS), WAIT_OBJECT_0);
    GetExitCodeProcess(info.hProcess, &status);
    CloseHandle(info.hProcess);
    CloseHandle(info.hThread);
    EXPECT_EQ(status, static_cast<DWORD>(STATUS_NOT_RUNNING));

    char line[32] = "";
    DWORD read = 0;
    EXPECT_TRUE(ReadConsoleOutputCharacterA(screen, line, sizeof line - 1, {0, 0}, &read));
    CONSOLE_SCREEN_BUFFER_INFO buffer = {};
    EXPECT_TRUE(GetConsoleScreenBufferInfo(screen, &buffer));
    CloseHandle(screen);
    FreeConsole();
    SetStdHandle(STD_INPUT_HANDLE, handles[0]);
    SetStdHandle(STD_OUTPUT_HANDLE, handles[1]);
    SetStdHandle(STD_ERROR_HANDLE, handles[2]);
    EXPECT_EQ(std::string(line, read).substr(0, 12), "not running ");
    // The line was ended: the cursor stands at the start of the next.
    EXPECT_EQ(buffer.dwCursorPosition.X, 0);
    EXPECT_EQ(buffer.dwCursorPosition.Y, 1);
}

} // namespace
