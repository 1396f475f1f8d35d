// The command's side of the message: what a start with a command word sends
// to the running Kestrune, and how it reads the answer, against a stand-in
// window of Kestrune's class in this process.
#include <gtest/gtest.h>

#include <windows.h>

#include "app/script_client.h"
#include "core/process_handles.h"

namespace {

// What the stand-in answers, and what it was sent last.
struct {
    LRESULT answer;
    int received;
    ULONG_PTR dwData;
    DWORD cbData;
    ScriptCommandData data;
} standIn = {};

LRESULT CALLBACK StandInProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_COPYDATA)
        return DefWindowProcA(window, message, wParam, lParam);
    const COPYDATASTRUCT* copy = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    ++standIn.received;
    standIn.dwData = copy->dwData;
    standIn.cbData = copy->cbData;
    standIn.data = {};
    if (copy->lpData && copy->cbData == sizeof standIn.data)
        standIn.data = *static_cast<const ScriptCommandData*>(copy->lpData);
    return standIn.answer;
}

// A hidden top-level window of Kestrune's class, as FindWindow finds it.
class StandIn {
  public:
    StandIn() {
        WNDCLASSA windowClass = {};
        windowClass.lpfnWndProc = StandInProc;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = PRODUCT_NAME;
        RegisterClassA(&windowClass);
        window_ = CreateWindowExA(0, PRODUCT_NAME, PRODUCT_NAME, WS_POPUP, 0, 0, 10, 10, nullptr,
                                  nullptr, windowClass.hInstance, nullptr);
    }
    ~StandIn() {
        DestroyWindow(window_);
        UnregisterClassA(PRODUCT_NAME, GetModuleHandleA(nullptr));
    }
    HWND Window() const { return window_; }

  private:
    HWND window_;
};

TEST(ScriptClient, WithoutAKestruneWindowNothingIsSentAndTheAnswerIsNotRunning) {
    standIn = {};
    ASSERT_EQ(FindWindowA(PRODUCT_NAME, nullptr), nullptr);
    EXPECT_EQ(SendScriptCommand(SCRIPT_MUTE), STATUS_NOT_RUNNING);
    EXPECT_EQ(standIn.received, 0);
}

TEST(ScriptClient, SendsTheCommandInItsFormatAndReadsEveryAnswer) {
    StandIn running;
    ASSERT_NE(running.Window(), nullptr);
    for (ScriptCommand command : {SCRIPT_MUTE, SCRIPT_UNMUTE, SCRIPT_TOGGLE, SCRIPT_STATUS}) {
        standIn = {};
        standIn.answer = AnswerFor(STATUS_MUTED);
        EXPECT_EQ(SendScriptCommand(command), STATUS_MUTED);
        EXPECT_EQ(standIn.received, 1);
        EXPECT_EQ(standIn.dwData, SCRIPT_COMMAND_TAG);
        EXPECT_EQ(standIn.cbData, sizeof(ScriptCommandData));
        EXPECT_EQ(standIn.data.tag, SCRIPT_COMMAND_TAG);
        EXPECT_EQ(standIn.data.command, static_cast<DWORD>(command));
    }
    struct Case {
        LRESULT answer;
        CommandStatus status;
    } cases[] = {
        {AnswerFor(STATUS_MUTED), STATUS_MUTED},
        {AnswerFor(STATUS_UNMUTED), STATUS_UNMUTED},
        {AnswerFor(STATUS_NO_MUTE_LOCK), STATUS_NO_MUTE_LOCK},
        {AnswerFor(STATUS_REFUSED), STATUS_REFUSED},
        // Not taken (an older Kestrune answers every WM_COPYDATA so), or no
        // answer of a command at all.
        {0, STATUS_NOT_RUNNING},
        {AnswerFor(STATUS_NOT_RUNNING), STATUS_NOT_RUNNING},
        {AnswerFor(COMMAND_STATUS_COUNT), STATUS_NOT_RUNNING},
        {-1, STATUS_NOT_RUNNING},
    };
    for (const Case& c : cases) {
        standIn.answer = c.answer;
        EXPECT_EQ(SendScriptCommand(SCRIPT_STATUS), c.status) << "answer " << c.answer;
    }
}

} // namespace
