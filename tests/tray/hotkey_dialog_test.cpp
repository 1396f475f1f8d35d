// The "Mute Hotkey" window as the tray menu opens it over the real main
// window: what its buttons do to the keys, the registrations and the saved
// settings; the key typed in its boxes; its rules; the mute poll meanwhile.
// The test's thread sits in the window's modal loop, as the program's does,
// while a second thread works the window like a user; it cancels whatever
// is still open at the end, so that no case can hang.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "config/program_settings.h"
#include "core/device_lock.h"
#include "core/process_handles.h"
#include "res/resource_ids.h"
#include "sim/sim_mixer.h"
#include "tests/support/captured_output.h"
#include "tests/support/file_bytes.h"
#include "tests/support/main_window_fixture.h"
#include "tests/support/message_boxes.h"
#include "tests/support/waits.h"
#include "tests/support/wide_paths.h"
#include "tray/hotkey_dialog.h"
#include "tray/mute_key.h"
#include "tray/tray_icon.h"
#include "ui/controls.h"

namespace {

const char DEFAULT_FILE[] = "[default]\r\nconfiguredLocks=0\r\n\r\n";
const int OPEN_TIMEOUT_MS = 5000;
const int REACT_MS = 2000;

// Makes a window the foreground one, as a click on it would: whether it
// became it within the wait.
bool BringToFront(HWND window) {
    return WaitUntil(
        [&] {
            SetForegroundWindow(window);
            return GetForegroundWindow() == window;
        },
        REACT_MS);
}
const WORD CTRL_ALT = HOTKEYF_CONTROL | HOTKEYF_ALT;

WORD Key(WORD modifiers, char key) {
    return static_cast<WORD>(modifiers << 8 | key);
}

// Whether a key is free for anyone to take: it is, if this thread can
// register it (and then it lets it go).
bool KeyIsFree(WORD key) {
    const int PROBE_ID = 0x5A5A;
    if (!RegisterHotKey(nullptr, PROBE_ID, HotkeyModifiers(HIBYTE(key)), LOBYTE(key)))
        return false;
    UnregisterHotKey(nullptr, PROBE_ID);
    return true;
}

// The window's box, or null for a message box of the same caption.
HWND HotkeyBox(HWND dialog) {
    HWND control = GetDlgItem(dialog, IDC_MUTE_HOTKEY);
    char name[64] = "";
    GetClassNameA(control, name, sizeof name);
    return lstrcmpiA(name, HOTKEY_CLASSA) == 0 ? control : nullptr;
}

std::vector<HWND> OpenHotkeyDialogs() {
    std::vector<HWND> found;
    for (HWND window : TopWindowsOf(GetCurrentProcessId(), MESSAGE_BOX_CLASS))
        if (HotkeyBox(window))
            found.push_back(window);
    return found;
}

// A message box of this process other than the window itself.
HWND OtherBox() {
    for (HWND window : TopWindowsOf(GetCurrentProcessId(), MESSAGE_BOX_CLASS))
        if (!HotkeyBox(window))
            return window;
    return nullptr;
}

WORD BoxKey(HWND dialog) {
    return LOWORD(SendMessageA(HotkeyBox(dialog), HKM_GETHOTKEY, 0, 0));
}

void PutKey(HWND dialog, WORD key) {
    SendMessageA(HotkeyBox(dialog), HKM_SETHOTKEY, key, 0);
}

// The talk key's box, "Hold to talk".
HWND TalkBox(HWND dialog) {
    return GetDlgItem(dialog, IDC_TALK_HOTKEY);
}

// A button of the window, pressed as a click does it; posted, so that a box
// it opens does not hold up this thread.
void Press(HWND dialog, int button) {
    PostMessageA(GetDlgItem(dialog, button), BM_CLICK, 0, 0);
}

// OK pressed: the box it brings (answered, if one comes within the wait),
// and whether the window is still open once that box has gone.
SeenBox PressOkAndAnswer(HWND dialog, bool* stayedOpen) {
    SeenBox box;
    Press(dialog, IDOK);
    HWND shown = nullptr;
    if (WaitUntil([&] { return (shown = OtherBox()) != nullptr; }, REACT_MS))
        box = AnswerMessageBox(shown);
    WaitUntil([] { return OtherBox() == nullptr; }, REACT_MS);
    *stayedOpen = IsWindow(dialog) && IsWindowVisible(dialog);
    return box;
}

// Keys pressed together on the keyboard, the last one the key itself,
// through the system's input queue.
void Type(const std::vector<WORD>& keys) {
    std::vector<INPUT> inputs;
    for (WORD key : keys) {
        INPUT input = {};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = key;
        input.ki.wScan = static_cast<WORD>(MapVirtualKeyA(key, MAPVK_VK_TO_VSC));
        inputs.push_back(input);
    }
    for (size_t i = keys.size(); i-- > 0;) {
        INPUT input = inputs[i];
        input.ki.dwFlags = KEYEVENTF_KEYUP;
        inputs.push_back(input);
    }
    for (INPUT& input : inputs) {
        SendInput(1, &input, sizeof input);
        Sleep(10);
    }
}

// The real main window over one simulated microphone, its mute key
// registered as start-up registers it, and a config.ini of its own for
// what the settings would save.
class HotkeyDialog : public ::testing::Test {
  protected:
    void SetUp() override {
        SimReset();
        SimAddDevice("Desk Mic");
        programSettings = {DEFAULT_MUTE_HOTKEY, false, false, false, false, false, 0, false};
        ASSERT_NE(StartMainWindow(), nullptr);
        RegisterMuteKeys();
        char temp[MAX_PATH] = "";
        GetTempPathA(sizeof temp, temp);
        path_ =
            std::string(temp) + "kestrune-hotkey-" + std::to_string(GetCurrentProcessId()) + ".ini";
        ASSERT_TRUE(WriteFileBytes(path_, DEFAULT_FILE));
    }
    void TearDown() override {
        UnregisterMuteKeys();
        if (IsWindow(mainWindow)) {
            EXPECT_TRUE(CloseMainWindow());
        }
        DeleteFileA(path_.c_str());
    }

    // Opens the window from the tray menu and runs `steps` on it from a
    // second thread while this one is in its modal loop; then whatever is
    // still open goes: boxes answered, the window cancelled, and a window
    // that will not close is made to, by ending the loop it runs. False when
    // it did not open in time, or had to be made to close.
    bool WithWindow(const std::function<void(HWND dialog)>& steps) {
        bool opened = false, closed = false;
        DWORD loopThread = GetCurrentThreadId();
        std::thread user([&] {
            HWND dialog = nullptr;
            opened = WaitUntil(
                [&] {
                    std::vector<HWND> open = OpenHotkeyDialogs();
                    dialog = open.empty() ? nullptr : open[0];
                    return dialog != nullptr && IsWindowVisible(dialog);
                },
                OPEN_TIMEOUT_MS);
            if (opened)
                steps(dialog);
            closed = WaitUntil(
                [&] {
                    for (HWND box = OtherBox(); box; box = OtherBox())
                        AnswerMessageBox(box);
                    if (IsWindow(dialog))
                        Press(dialog, IDCANCEL);
                    return !IsWindow(dialog);
                },
                REACT_MS);
            if (!closed)
                PostThreadMessageA(loopThread, WM_QUIT, 0, 0);
        });
        SendMessageA(mainWindow, WM_COMMAND, IDM_MUTEHOTKEY, 0);
        user.join();
        return opened && closed;
    }

    // What the settings write into a file that a new start made.
    std::string Saved() {
        WriteProgramSettings(Wide(path_).c_str());
        return ReadFileBytes(path_);
    }

    void HoldDeskMicMuted() {
        PostMessageA(mainWindow, WM_ADDLOCK, 0, 0);
        RunLoopFor(50);
        SendMessageA(Control(IDC_MUTELOCK), BM_CLICK, 0, 0);
        SendMessageA(Control(IDC_MUTED), BM_CLICK, 0, 0);
        RunLoopFor(20);
    }

    std::string path_;
};

TEST_F(HotkeyDialog, CancelKeepsTheKeyAndOkOnTheSameKeyWritesNothing) {
    ASSERT_FALSE(KeyIsFree(DEFAULT_MUTE_HOTKEY)) << "registered at the start";
    for (int button : {IDCANCEL, IDOK}) {
        WORD shown = 0;
        bool freeWhileOpen = false;
        ASSERT_TRUE(WithWindow([&](HWND dialog) {
            shown = BoxKey(dialog);
            freeWhileOpen = KeyIsFree(DEFAULT_MUTE_HOTKEY);
            if (button == IDCANCEL)
                PutKey(dialog, Key(CTRL_ALT, 'K')); // typed, then thought better of
            Press(dialog, button);
            WaitUntil([&] { return !IsWindow(dialog); }, REACT_MS);
        }));
        EXPECT_EQ(shown, DEFAULT_MUTE_HOTKEY) << button;
        EXPECT_TRUE(freeWhileOpen) << button << ": the key stays registered while it is open";
        EXPECT_EQ(programSettings.muteHotkey, DEFAULT_MUTE_HOTKEY) << button;
        EXPECT_FALSE(KeyIsFree(DEFAULT_MUTE_HOTKEY)) << button << ": registered again";
        EXPECT_TRUE(KeyIsFree(Key(CTRL_ALT, 'K'))) << button;
        EXPECT_EQ(Saved(), DEFAULT_FILE) << button;
    }
}

TEST_F(HotkeyDialog, OkOnAnEmptyBoxTurnsTheKeyOffAndSavesZero) {
    ASSERT_TRUE(WithWindow([&](HWND dialog) {
        PutKey(dialog, 0);
        Press(dialog, IDOK);
        WaitUntil([&] { return !IsWindow(dialog); }, REACT_MS);
    }));
    EXPECT_EQ(programSettings.muteHotkey, 0);
    EXPECT_TRUE(KeyIsFree(DEFAULT_MUTE_HOTKEY)) << "no key is registered";
    EXPECT_EQ(Saved(), "[default]\r\nconfiguredLocks=0\r\nmuteHotkey=0\r\n");
}

TEST_F(HotkeyDialog, TheKeyTypedInTheBoxReachesItAndAKeyWithoutCtrlOrAltGetsBoth) {
    HoldDeskMicMuted();
    ASSERT_NE(SimGetMute(0), 0u);
    struct Typed {
        std::vector<WORD> keys;
        WORD shown;
    };
    const std::vector<Typed> typed = {
        {{'Q'}, Key(CTRL_ALT, 'Q')},
        {{VK_SHIFT, 'Q'}, Key(CTRL_ALT, 'Q')},
        // The key registered when the window opened: it must not toggle the
        // mute, but show in the box.
        {{VK_CONTROL, VK_MENU, VK_SHIFT, 'M'}, DEFAULT_MUTE_HOTKEY},
        {{VK_CONTROL, 'Q'}, Key(HOTKEYF_CONTROL, 'Q')},
        {{VK_MENU, VK_SHIFT, 'Q'}, Key(HOTKEYF_ALT | HOTKEYF_SHIFT, 'Q')},
        {{VK_CONTROL, VK_SHIFT, 'Q'}, Key(HOTKEYF_CONTROL | HOTKEYF_SHIFT, 'Q')},
    };
    std::vector<WORD> shown(typed.size(), 0xFFFF);
    bool focused = false;
    ASSERT_TRUE(WithWindow([&](HWND dialog) {
        focused = BringToFront(dialog);
        for (size_t i = 0; i < typed.size(); ++i) {
            PutKey(dialog, 0);
            Type(typed[i].keys);
            WaitUntil([&] { return BoxKey(dialog) == typed[i].shown; }, REACT_MS);
            shown[i] = BoxKey(dialog);
        }
        Press(dialog, IDOK);
        WaitUntil([&] { return !IsWindow(dialog); }, REACT_MS);
    }));
    ASSERT_TRUE(focused);
    for (size_t i = 0; i < typed.size(); ++i)
        EXPECT_EQ(shown[i], typed[i].shown) << "typed chord " << i;
    EXPECT_NE(SimGetMute(0), 0u) << "the key typed in the box toggled the mute";
    EXPECT_NE(DeviceLockTable[0].lockedMute, 0);
    // The last one typed is taken, registered and saved.
    const WORD chosen = Key(HOTKEYF_CONTROL | HOTKEYF_SHIFT, 'Q');
    EXPECT_EQ(programSettings.muteHotkey, chosen);
    EXPECT_FALSE(KeyIsFree(chosen));
    EXPECT_TRUE(KeyIsFree(DEFAULT_MUTE_HOTKEY));
    EXPECT_EQ(Saved(),
              "[default]\r\nconfiguredLocks=0\r\nmuteHotkey=" + std::to_string(chosen) + "\r\n");
}

TEST_F(HotkeyDialog, OkOnAKeyWithoutCtrlOrAltSaysWhyAndTheWindowStaysOpen) {
    for (WORD key : {Key(0, 'Q'), Key(HOTKEYF_SHIFT, 'Q'), Key(HOTKEYF_SHIFT | HOTKEYF_EXT, 'Q')}) {
        SeenBox box;
        WORD keptInBox = 0;
        bool stayedOpen = false;
        ASSERT_TRUE(WithWindow([&](HWND dialog) {
            // Not typed: put there as another program could.
            PutKey(dialog, key);
            box = PressOkAndAnswer(dialog, &stayedOpen);
            keptInBox = BoxKey(dialog);
        }));
        EXPECT_EQ(box.caption, "Mute Hotkey") << key;
        EXPECT_EQ(box.text, "Choose a key with Ctrl or Alt, or both: a key without them would be "
                            "taken from every program.")
            << key;
        EXPECT_TRUE(stayedOpen) << key;
        EXPECT_EQ(keptInBox, key);
        // Cancelled then: the old key stays, registered, and nothing is saved.
        EXPECT_EQ(programSettings.muteHotkey, DEFAULT_MUTE_HOTKEY) << key;
        EXPECT_FALSE(KeyIsFree(DEFAULT_MUTE_HOTKEY)) << key;
        EXPECT_TRUE(KeyIsFree(key)) << key;
        EXPECT_EQ(Saved(), DEFAULT_FILE) << key;
    }
}

TEST_F(HotkeyDialog, TheTalkKeyIsTypedInItsOwnBoxFreeWhileOpenRegisteredAndSaved) {
    const WORD ctrlAltT = Key(CTRL_ALT, 'T');
    WORD shownAtOpen = 0xFFFF, typedIn = 0;
    bool focused = false;
    ASSERT_TRUE(WithWindow([&](HWND dialog) {
        shownAtOpen = LOWORD(SendMessageA(TalkBox(dialog), HKM_GETHOTKEY, 0, 0));
        focused = BringToFront(dialog);
        // Into the second box, as a Tab would move it; then T alone, to which
        // the box gives Ctrl and Alt.
        SendMessageA(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(TalkBox(dialog)), TRUE);
        Type({'T'});
        WaitUntil([&] { return SendMessageA(TalkBox(dialog), HKM_GETHOTKEY, 0, 0) != 0; },
                  REACT_MS);
        typedIn = LOWORD(SendMessageA(TalkBox(dialog), HKM_GETHOTKEY, 0, 0));
        Press(dialog, IDOK);
        WaitUntil([&] { return !IsWindow(dialog); }, REACT_MS);
    }));
    ASSERT_TRUE(focused);
    EXPECT_EQ(shownAtOpen, 0) << "off by default";
    EXPECT_EQ(typedIn, ctrlAltT);
    EXPECT_EQ(programSettings.talkHotkey, ctrlAltT);
    EXPECT_EQ(programSettings.muteHotkey, DEFAULT_MUTE_HOTKEY);
    EXPECT_FALSE(KeyIsFree(ctrlAltT)) << "registered as the window closed";
    EXPECT_EQ(Saved(),
              "[default]\r\nconfiguredLocks=0\r\ntalkHotkey=" + std::to_string(ctrlAltT) + "\r\n");

    // Open again: both keys are free while it is open, and back after Cancel.
    bool talkFree = false, muteFree = false;
    ASSERT_TRUE(WithWindow([&](HWND dialog) {
        talkFree = KeyIsFree(ctrlAltT);
        muteFree = KeyIsFree(DEFAULT_MUTE_HOTKEY);
        Press(dialog, IDCANCEL);
        WaitUntil([&] { return !IsWindow(dialog); }, REACT_MS);
    }));
    EXPECT_TRUE(talkFree);
    EXPECT_TRUE(muteFree);
    EXPECT_FALSE(KeyIsFree(ctrlAltT));
    EXPECT_FALSE(KeyIsFree(DEFAULT_MUTE_HOTKEY));
}

TEST_F(HotkeyDialog, OkRefusesATalkKeyWithoutCtrlOrAltAndTheSameKeyInBothBoxes) {
    struct Case {
        WORD talk;
        const char* text;
    } cases[] = {
        {Key(HOTKEYF_SHIFT, 'T'), "Choose a key with Ctrl or Alt, or both: a key without them "
                                  "would be taken from every program."},
        {DEFAULT_MUTE_HOTKEY,
         "Choose two different keys: one key cannot both mute and be held to talk."},
    };
    for (const Case& c : cases) {
        SeenBox box;
        bool stayedOpen = false;
        ASSERT_TRUE(WithWindow([&](HWND dialog) {
            SendMessageA(TalkBox(dialog), HKM_SETHOTKEY, c.talk, 0);
            box = PressOkAndAnswer(dialog, &stayedOpen);
        }));
        EXPECT_EQ(box.text, c.text) << c.talk;
        EXPECT_TRUE(stayedOpen) << c.talk;
        EXPECT_EQ(programSettings.talkHotkey, 0) << c.talk;
        EXPECT_FALSE(KeyIsFree(DEFAULT_MUTE_HOTKEY)) << c.talk;
        EXPECT_EQ(Saved(), DEFAULT_FILE) << c.talk;
    }
}

TEST_F(HotkeyDialog, AskedForAgainItComesToTheFrontAndTheMutePollRunsWhileItIsOpen) {
    HoldDeskMicMuted();
    HWND other = CreateWindowExA(0, "Static", "elsewhere", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                 200, 100, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(other, nullptr);
    bool elsewhere = false, inFront = false, restored = false;
    size_t open = 0;
    ASSERT_TRUE(WithWindow([&](HWND dialog) {
        elsewhere = BringToFront(other);
        // "Mute Hotkey..." chosen again from the tray menu.
        PostMessageA(mainWindow, WM_COMMAND, IDM_MUTEHOTKEY, 0);
        inFront = WaitUntil([&] { return GetForegroundWindow() == dialog; }, REACT_MS);
        open = OpenHotkeyDialogs().size();
        // Another program unmutes the device without a notice: only the poll
        // can see it.
        SimSetMute(0, 0);
        restored = WaitUntil([] { return SimGetMute(0) != 0; }, REACT_MS);
    }));
    DestroyWindow(other);
    ASSERT_TRUE(elsewhere);
    EXPECT_TRUE(inFront);
    EXPECT_EQ(open, 1u);
    EXPECT_TRUE(restored) << "the mute poll did not run while the window was open";
}

TEST_F(HotkeyDialog, AMainWindowClosedUnderItRegistersNothingAndSaysNothing) {
    CapturedOutput output;
    ASSERT_TRUE(WithWindow([&](HWND dialog) {
        // "Exit" from the tray menu, which stays at hand while it is open.
        PostMessageA(mainWindow, WM_CLOSE, 0, 0);
        WaitUntil([&] { return !IsWindow(dialog); }, REACT_MS);
    }));
    EXPECT_FALSE(IsWindow(mainWindow));
    EXPECT_EQ(output.Text(), "");
    EXPECT_TRUE(KeyIsFree(DEFAULT_MUTE_HOTKEY));
    // The end the window asked for.
    MSG message;
    EXPECT_TRUE(WaitUntil(
        [&] { return PeekMessageA(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE); }, REACT_MS));
}

} // namespace
