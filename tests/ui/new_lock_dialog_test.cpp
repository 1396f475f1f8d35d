// The device picker that the "+" tab opens, created as start-up creates it:
// its size and place, its controls, and what confirming and cancelling post.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>
#include <stdlib.h>
#include <string.h>

#include <iterator>
#include <string>
#include <vector>

#include "core/device_lock.h"
#include "core/modal_loop.h"
#include "core/process_handles.h"
#include "sim/sim_mixer.h"
#include "tests/support/main_window_fixture.h"
#include "tests/support/message_boxes.h"
#include "tests/support/window_reading.h"
#include "tray/tray_icon.h"
#include "ui/controls.h"
#include "ui/lock_page.h"
#include "ui/lock_tabs.h"
#include "ui/new_lock_dialog.h"

namespace {

const int CLIENT_WIDTH = 290;
const int CLIENT_HEIGHT = 100;
const int FONT_POINTS = 9;
// Long enough for posted messages to be handled by the loop.
const int SETTLE_MS = 50;
const int HIDE_TIMEOUT_MS = 2000;
const UINT WATCH_TICK_MS = 20;
const DWORD LOOP_TIMEOUT_MS = 2000;

HWND Dialog() {
    return PickerWindow();
}

HWND Item(int id) {
    return GetDlgItem(Dialog(), id);
}

// The posted messages that matter here, as the loop retrieves them, with
// the state of both windows at that moment.
struct Retrieved {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    bool dialogVisible;
    bool mainEnabled;
};
std::vector<Retrieved> retrieved;

LRESULT CALLBACK RecordRetrieved(int code, WPARAM wParam, LPARAM lParam) {
    const MSG* message = reinterpret_cast<const MSG*>(lParam);
    if (code == HC_ACTION && wParam == PM_REMOVE &&
        (message->message == WM_ADDLOCK || message->message == WM_CLOSE))
        retrieved.push_back({message->hwnd, message->message, message->wParam, message->lParam,
                             IsWindowVisible(Dialog()) != FALSE,
                             IsWindowEnabled(mainWindow) != FALSE});
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// Every window creation of this thread, with the arguments it was asked
// with (the combo box keeps no trace of its list height afterwards).
struct Created {
    HWND window;
    HWND parent;
    std::string text;
    DWORD style;
    DWORD exStyle;
    int x, y, width, height;
};
std::vector<Created> created;

LRESULT CALLBACK RecordCreated(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_CREATEWND) {
        const CREATESTRUCTA* cs = reinterpret_cast<const CBT_CREATEWNDA*>(lParam)->lpcs;
        std::string text = cs->lpszName && !IS_INTRESOURCE(cs->lpszName) ? cs->lpszName : "";
        created.push_back({reinterpret_cast<HWND>(wParam), cs->hwndParent, text,
                           static_cast<DWORD>(cs->style), cs->dwExStyle, cs->x, cs->y, cs->cx,
                           cs->cy});
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

std::vector<Retrieved> AddLocks() {
    std::vector<Retrieved> found;
    for (const Retrieved& r : retrieved)
        if (r.message == WM_ADDLOCK)
            found.push_back(r);
    return found;
}

// A mouse click on the "+" tab, the last one, as the user makes it.
void ClickPlusTab() {
    HWND tabs = controlWindows[IDC_TABS];
    RECT rect = {};
    SendMessageA(tabs, TCM_GETITEMRECT, TabCount(controlWindows[IDC_TABS]) - 1,
                 reinterpret_cast<LPARAM>(&rect));
    LPARAM point = MAKELPARAM((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    SendMessageA(tabs, WM_LBUTTONDOWN, MK_LBUTTON, point);
    SendMessageA(tabs, WM_LBUTTONUP, 0, point);
    RunLoopFor(SETTLE_MS);
}

// A key as the keyboard delivers it: to the window that has the focus.
void PressKeyOnFocus(UINT down, WPARAM key, LPARAM flags = 0) {
    PostMessageA(GetFocus(), down, key, 1 | flags);
}

bool DialogHidden() {
    return !IsWindowVisible(Dialog());
}

// A modal loop of the picker's own runs instead of the main loop. The first
// tick of a thread timer inside it changes the mute switch behind the
// program's back (no notification comes); later ticks watch for the switch
// to be put back, then end the loop.
struct LoopWatch {
    bool entered = false;
    bool muteBack = false;
    DWORD start = 0;
    void (*end)() = nullptr;
};
LoopWatch loopWatch;

void CALLBACK WatchMuteInLoop(HWND, UINT, UINT_PTR, DWORD now) {
    if (!loopWatch.entered) {
        loopWatch.entered = true;
        loopWatch.start = now;
        SimSetMute(0, 1);
        return;
    }
    if (!loopWatch.muteBack)
        loopWatch.muteBack = SimGetMute(0) == 0;
    // Asked again on every tick until the loop has ended.
    if (loopWatch.muteBack || now - loopWatch.start >= LOOP_TIMEOUT_MS)
        loopWatch.end();
}

// A double click on the tray icon.
void HideMainWindowInTheTray() {
    SendMessageA(mainWindow, WM_TRAYICON, TRAY_ICON_ID, WM_LBUTTONDBLCLK);
}

RECT WindowRect(HWND window) {
    RECT rect = {};
    GetWindowRect(window, &rect);
    return rect;
}

class NewLockDialog : public ::testing::Test {
  protected:
    void SetUp() override {
        SimReset();
        // Not in alphabetical order: the list must keep the device order.
        for (const char* name : {"Zeta Mic", "Alpha Line", "Mid Array"})
            SimAddDevice(name);
        StartWindow();
    }
    void TearDown() override {
        if (hook_)
            UnhookWindowsHookEx(hook_);
        if (mainWindow && IsWindow(mainWindow)) {
            EnableWindow(mainWindow, TRUE);
            EXPECT_TRUE(CloseMainWindow());
        }
    }

    void StartWindow() {
        created.clear();
        HHOOK creation = SetWindowsHookExA(WH_CBT, RecordCreated, nullptr, GetCurrentThreadId());
        ASSERT_NE(creation, nullptr);
        HWND window = StartMainWindow();
        UnhookWindowsHookEx(creation);
        ASSERT_NE(window, nullptr);
        ASSERT_NE(Dialog(), nullptr);
        retrieved.clear();
        hook_ = SetWindowsHookExA(WH_GETMESSAGE, RecordRetrieved, nullptr, GetCurrentThreadId());
        ASSERT_NE(hook_, nullptr);
    }

    // Opens the picker the user's way and checks that it is up.
    void ShowPicker() {
        ClickPlusTab();
        ASSERT_TRUE(IsWindowVisible(Dialog()));
        ASSERT_FALSE(IsWindowEnabled(mainWindow));
        retrieved.clear();
    }

    // After the picker went away: it still exists, hidden, and the main
    // window is the user's again.
    void ExpectHandedBack() {
        EXPECT_TRUE(RunLoopUntil(DialogHidden, HIDE_TIMEOUT_MS));
        EXPECT_TRUE(IsWindow(Dialog())) << "the dialog was destroyed";
        EXPECT_TRUE(IsWindowEnabled(mainWindow));
        EXPECT_EQ(GetActiveWindow(), mainWindow);
    }

  private:
    HHOOK hook_ = nullptr;
};

} // namespace

TEST_F(NewLockDialog, ClientAreaIsExactly290By100AndCentred) {
    RECT client = {}, outer = {}, desktop = {};
    GetClientRect(Dialog(), &client);
    GetWindowRect(Dialog(), &outer);
    GetClientRect(GetDesktopWindow(), &desktop);
    EXPECT_EQ(Width(client), CLIENT_WIDTH);
    EXPECT_EQ(Height(client), CLIENT_HEIGHT);
    EXPECT_EQ(outer.left, (Width(desktop) - Width(outer)) / 2);
    EXPECT_EQ(outer.top, (Height(desktop) - Height(outer)) / 2);

    EXPECT_EQ(ClassName(Dialog()), "NewLockDialog");
    EXPECT_EQ(WindowText(Dialog()), "Select New Device");
    EXPECT_EQ(GetWindow(Dialog(), GW_OWNER), mainWindow);
    DWORD style = static_cast<DWORD>(GetWindowLongPtrA(Dialog(), GWL_STYLE));
    const DWORD wanted = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    EXPECT_EQ(style & wanted, wanted) << std::hex << style;
    for (DWORD absent : {static_cast<DWORD>(WS_VISIBLE), static_cast<DWORD>(WS_THICKFRAME),
                         static_cast<DWORD>(WS_MAXIMIZEBOX), static_cast<DWORD>(WS_POPUP),
                         static_cast<DWORD>(WS_CHILD)})
        EXPECT_EQ(style & absent, 0u) << std::hex << absent;

    WNDCLASSEXA registered = {};
    registered.cbSize = sizeof registered;
    ASSERT_TRUE(GetClassInfoExA(GetModuleHandleA(nullptr), "NewLockDialog", &registered));
    EXPECT_EQ(registered.style, static_cast<UINT>(CS_HREDRAW | CS_VREDRAW));
    EXPECT_EQ(registered.hbrBackground, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1));
    EXPECT_EQ(registered.hCursor, LoadCursorA(nullptr, IDC_ARROW));
    EXPECT_EQ(registered.cbClsExtra, 0);
    EXPECT_EQ(registered.cbWndExtra, 0);
    EXPECT_EQ(registered.lpszMenuName, nullptr);
}

TEST_F(NewLockDialog, HasItsFourControlsInOrderInTheirPlacesInVerdana9) {
    struct Expected {
        int id;
        const char* className;
        const char* text;
        DWORD style;
        int x, y, width, height;
    };
    const DWORD CHILD = WS_CHILD | WS_VISIBLE;
    // In creation order.
    const Expected controls[] = {
        {IDC_DLG_OK, "Button", "OK", CHILD, 42, 66, 60, 24},
        {IDC_DLG_CANCEL, "Button", "Cancel", CHILD, 186, 66, 60, 24},
        {IDC_DLG_PROMPT, "Static", "Select Device:", CHILD, 10, 5, 270, 20},
        // The list's height includes its dropped-down part.
        {IDC_DLG_DEVICES, "ComboBox", "",
         CHILD | WS_VSCROLL | CBS_DROPDOWNLIST | CBS_HASSTRINGS | CBS_NOINTEGRALHEIGHT, 10, 30, 270,
         100},
    };
    std::vector<Created> children;
    for (const Created& c : created)
        if (c.parent == Dialog())
            children.push_back(c);
    ASSERT_EQ(children.size(), std::size(controls));

    HDC dc = GetDC(Dialog());
    int fontHeight = -MulDiv(FONT_POINTS, GetDeviceCaps(dc, LOGPIXELSY), 72);
    ReleaseDC(Dialog(), dc);
    HFONT shared = reinterpret_cast<HFONT>(SendMessageA(Item(IDC_DLG_OK), WM_GETFONT, 0, 0));

    for (size_t i = 0; i < children.size(); ++i) {
        const Expected& c = controls[i];
        const Created& made = children[i];
        SCOPED_TRACE("control " + std::to_string(c.id));
        HWND control = Item(c.id);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(made.window, control) << "out of creation order";
        EXPECT_EQ(_stricmp(ClassName(control).c_str(), c.className), 0) << ClassName(control);
        EXPECT_EQ(made.text, c.text);
        EXPECT_EQ(made.style, c.style) << std::hex << made.style;
        EXPECT_EQ(made.exStyle, 0u);
        EXPECT_EQ(made.x, c.x);
        EXPECT_EQ(made.y, c.y);
        EXPECT_EQ(made.width, c.width);
        EXPECT_EQ(made.height, c.height);

        // Where it stands now; a combo box shows only its closed part.
        RECT rect = {};
        GetWindowRect(control, &rect);
        MapWindowPoints(nullptr, Dialog(), reinterpret_cast<POINT*>(&rect), 2);
        EXPECT_EQ(rect.left, c.x);
        EXPECT_EQ(rect.top, c.y);
        EXPECT_EQ(Width(rect), c.width);
        if (c.id != IDC_DLG_DEVICES) {
            EXPECT_EQ(Height(rect), c.height);
        }

        HFONT font = reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0));
        EXPECT_EQ(font, shared) << "the controls share one font";
        LOGFONTA logical = {};
        ASSERT_EQ(GetObjectA(font, sizeof logical, &logical), static_cast<int>(sizeof logical));
        EXPECT_STREQ(logical.lfFaceName, "Verdana");
        EXPECT_EQ(logical.lfHeight, fontHeight);
        EXPECT_EQ(logical.lfWidth, 0);
        EXPECT_EQ(logical.lfWeight, FW_NORMAL);
        EXPECT_FALSE(logical.lfItalic);
        EXPECT_FALSE(logical.lfUnderline);
        EXPECT_FALSE(logical.lfStrikeOut);
        EXPECT_EQ(logical.lfCharSet, DEFAULT_CHARSET);
        EXPECT_EQ(logical.lfPitchAndFamily, 0);
    }
}

TEST_F(NewLockDialog, ListsEveryDeviceInIndexOrderWithTheFirstSelected) {
    HWND list = Item(IDC_DLG_DEVICES);
    ASSERT_EQ(SendMessageA(list, CB_GETCOUNT, 0, 0), deviceCount);
    ASSERT_EQ(deviceCount, 3);
    for (int i = 0; i < deviceCount; ++i) {
        char text[64] = "";
        SendMessageA(list, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
        EXPECT_STREQ(text, DeviceLockTable[i].deviceName) << "item " << i;
    }
    EXPECT_EQ(SendMessageA(list, CB_GETCURSEL, 0, 0), 0);
    EXPECT_EQ(GetWindowLongPtrA(list, GWL_STYLE) & CBS_SORT, 0);
}

TEST_F(NewLockDialog, ChoosingTheThirdDeviceAddsItsLockThenHandsTheWindowBack) {
    ShowPicker();
    SendMessageA(Item(IDC_DLG_DEVICES), CB_SETCURSEL, 2, 0);

    SendMessageA(Item(IDC_DLG_OK), BM_CLICK, 0, 0);
    ExpectHandedBack();

    // The lock first, while the picker is still up over the disabled window;
    // then the picker's own close.
    ASSERT_EQ(retrieved.size(), 2u);
    EXPECT_EQ(retrieved[0].window, mainWindow);
    EXPECT_EQ(retrieved[0].message, WM_ADDLOCK);
    EXPECT_EQ(retrieved[0].wParam, 0u);
    EXPECT_EQ(retrieved[0].lParam, 2);
    EXPECT_TRUE(retrieved[0].dialogVisible);
    EXPECT_FALSE(retrieved[0].mainEnabled);
    EXPECT_EQ(retrieved[1].window, Dialog());
    EXPECT_EQ(retrieved[1].message, static_cast<UINT>(WM_CLOSE));
    EXPECT_EQ(SelectedDeviceIndex(), 2);

    // A device that has a lock is still offered, and stays selected.
    ShowPicker();
    EXPECT_EQ(SendMessageA(Item(IDC_DLG_DEVICES), CB_GETCOUNT, 0, 0), 3);
    EXPECT_EQ(SendMessageA(Item(IDC_DLG_DEVICES), CB_GETCURSEL, 0, 0), 2);
    SendMessageA(Item(IDC_DLG_OK), BM_CLICK, 0, 0);
    ExpectHandedBack();
    std::vector<Retrieved> added = AddLocks();
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].lParam, 2);
    EXPECT_EQ(TabCount(controlWindows[IDC_TABS]), 2) << "the device got a second tab";
}

TEST_F(NewLockDialog, EnterRightAfterShowingConfirmsTheSelectedDevice) {
    // The first device, then the one chosen when the picker was last up.
    ShowPicker();
    ASSERT_EQ(GetFocus(), Dialog()) << "the Enter key would not reach the dialog";
    PressKeyOnFocus(WM_KEYDOWN, VK_RETURN);
    ExpectHandedBack();
    std::vector<Retrieved> added = AddLocks();
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].lParam, 0);

    ShowPicker();
    SendMessageA(Item(IDC_DLG_DEVICES), CB_SETCURSEL, 1, 0);
    SendMessageA(Item(IDC_DLG_CANCEL), BM_CLICK, 0, 0);
    ExpectHandedBack();
    ASSERT_TRUE(AddLocks().empty());

    ShowPicker();
    ASSERT_EQ(GetFocus(), Dialog());
    PressKeyOnFocus(WM_KEYDOWN, VK_RETURN);
    ExpectHandedBack();
    added = AddLocks();
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].lParam, 1);
    EXPECT_EQ(SelectedDeviceIndex(), 1);
}

TEST_F(NewLockDialog, CancelTheCloseBoxAndAltF4PostNothing) {
    struct Case {
        const char* what;
        void (*act)();
    };
    const Case cases[] = {
        {"Cancel", [] { SendMessageA(Item(IDC_DLG_CANCEL), BM_CLICK, 0, 0); }},
        {"close box", [] { PostMessageA(Dialog(), WM_SYSCOMMAND, SC_CLOSE, 0); }},
        {"Alt+F4", [] { PressKeyOnFocus(WM_SYSKEYDOWN, VK_F4, KF_ALTDOWN << 16); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ShowPicker();
        c.act();
        ExpectHandedBack();
        EXPECT_TRUE(AddLocks().empty());
        EXPECT_EQ(SelectedDeviceIndex(), -1);
        EXPECT_EQ(TabCount(controlWindows[IDC_TABS]), 2);
    }

    // Escape is no way out: the picker stays up.
    ShowPicker();
    PressKeyOnFocus(WM_KEYDOWN, VK_ESCAPE);
    RunLoopFor(SETTLE_MS);
    EXPECT_TRUE(IsWindowVisible(Dialog()));
    EXPECT_FALSE(IsWindowEnabled(mainWindow));
    EXPECT_TRUE(retrieved.empty());
}

// Hidden from the tray while the picker was up, the main window stays out of
// sight and out of the keyboard's way when the picker goes.
TEST_F(NewLockDialog, ClosingItLeavesAHiddenMainWindowInactive) {
    for (int button : {IDC_DLG_OK, IDC_DLG_CANCEL}) {
        SCOPED_TRACE(button == IDC_DLG_OK ? "OK" : "Cancel");
        ShowWindow(mainWindow, SW_SHOW);
        ShowPicker();
        HideMainWindowInTheTray();
        ASSERT_FALSE(IsWindowVisible(mainWindow));
        SendMessageA(Item(button), BM_CLICK, 0, 0);
        EXPECT_TRUE(RunLoopUntil(DialogHidden, HIDE_TIMEOUT_MS));
        EXPECT_TRUE(IsWindowEnabled(mainWindow));
        EXPECT_FALSE(IsWindowVisible(mainWindow));
        EXPECT_NE(GetActiveWindow(), mainWindow);
        HWND focus = GetFocus();
        EXPECT_TRUE(!focus || IsWindowVisible(focus)) << "the keyboard focus out of sight";
    }
}

TEST_F(NewLockDialog, MuteLockHoldsWhileThePickerIsMovedOrItsSystemMenuIsOpen) {
    // The first device held unmuted.
    DeviceLockTable[0].flags = LOCK_MUTE;
    DeviceLockTable[0].lockedMute = 0;
    PostMessageA(mainWindow, WM_ADDLOCK, 0, 0);
    RunLoopFor(SETTLE_MS);
    ASSERT_NE(DeviceLockTable[0].flags & LOCK_ACTIVE, 0u);

    struct Case {
        const char* what;
        WPARAM command;
        LPARAM key;
        void (*end)();
    };
    const Case cases[] = {
        {"moved", SC_MOVE, 0, [] { PostMessageA(Dialog(), WM_KEYDOWN, VK_ESCAPE, 0); }},
        {"its system menu", SC_KEYMENU, ' ', [] { EndMenu(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ShowPicker();
        loopWatch = LoopWatch();
        loopWatch.end = c.end;
        UINT_PTR timer = SetTimer(nullptr, 0, WATCH_TICK_MS, WatchMuteInLoop);
        SendMessageA(Dialog(), WM_SYSCOMMAND, c.command, c.key);
        KillTimer(nullptr, timer);
        EXPECT_TRUE(loopWatch.entered) << "no modal loop ran";
        EXPECT_TRUE(loopWatch.muteBack) << "the mute switch was left changed";
        EXPECT_FALSE(InModalLoop());
        SendMessageA(Item(IDC_DLG_CANCEL), BM_CLICK, 0, 0);
        ExpectHandedBack();
    }
}

// Shown again, the picker stays where the user left it on the main window's
// monitor; one that lies on no monitor (left on one unplugged since) comes
// back centred in the work area of the main window's monitor.
TEST_F(NewLockDialog, ReappearsWhereItWasLeftOrCentredOnTheMainWindowsMonitor) {
    ShowPicker();
    SetWindowPos(Dialog(), nullptr, 30, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    SendMessageA(Item(IDC_DLG_CANCEL), BM_CLICK, 0, 0);
    ExpectHandedBack();
    ShowPicker();
    EXPECT_EQ(WindowRect(Dialog()).left, 30);
    EXPECT_EQ(WindowRect(Dialog()).top, 40);
    SendMessageA(Item(IDC_DLG_CANCEL), BM_CLICK, 0, 0);
    ExpectHandedBack();

    SetWindowPos(Dialog(), nullptr, -5000, -5000, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    ShowPicker();
    MONITORINFO monitor = {};
    monitor.cbSize = sizeof monitor;
    ASSERT_TRUE(GetMonitorInfoA(MonitorFromWindow(mainWindow, MONITOR_DEFAULTTONEAREST), &monitor));
    const RECT& work = monitor.rcWork;
    RECT rect = WindowRect(Dialog());
    // Centred to the pixel: the halves may differ by one.
    EXPECT_LE(abs(rect.left + rect.right - work.left - work.right), 1)
        << rect.left << " in " << work.left << ".." << work.right;
    EXPECT_LE(abs(rect.top + rect.bottom - work.top - work.bottom), 1)
        << rect.top << " in " << work.top << ".." << work.bottom;
}

TEST_F(NewLockDialog, StaticControlsAreDrawnTransparentlyOnTheButtonFace) {
    HDC dc = CreateCompatibleDC(nullptr);
    SetBkMode(dc, OPAQUE);
    DefWindowProcSpy spy;
    ASSERT_TRUE(spy.Installed());

    LRESULT brush = SendMessageA(Dialog(), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                                 reinterpret_cast<LPARAM>(Item(IDC_DLG_PROMPT)));

    EXPECT_EQ(reinterpret_cast<HBRUSH>(brush), GetSysColorBrush(COLOR_BTNFACE));
    EXPECT_EQ(GetBkMode(dc), TRANSPARENT);
    for (const DefWindowProcSpy::Call& call : spy.CallsFor(WM_CTLCOLORSTATIC))
        EXPECT_NE(call.window, Dialog()) << "passed on to the default procedure";
    DeleteDC(dc);
}

TEST_F(NewLockDialog, GoesWithTheMainWindowAndTakesItsFontAlong) {
    HWND dialog = Dialog();
    HFONT font = reinterpret_cast<HFONT>(SendMessageA(Item(IDC_DLG_OK), WM_GETFONT, 0, 0));
    LOGFONTA logical = {};
    ASSERT_NE(GetObjectA(font, sizeof logical, &logical), 0);

    ASSERT_TRUE(CloseMainWindow());

    EXPECT_FALSE(IsWindow(dialog));
    EXPECT_EQ(GetObjectA(font, sizeof logical, &logical), 0) << "the font was not deleted";
}

TEST(PickerPlacement, CentresInTheWorkAreaWithTheCaptionInIt) {
    struct Case {
        const char* what;
        RECT workArea;
        SIZE window;
        POINT expected;
    };
    const Case cases[] = {
        {"primary, taskbar below", {0, 0, 1920, 1040}, {296, 129}, {812, 455}},
        {"taskbar on the left", {48, 0, 1920, 1080}, {296, 129}, {836, 475}},
        {"left of the primary", {-1280, 0, 0, 1024}, {296, 129}, {-788, 447}},
        {"above the primary, odd sizes", {0, -768, 1024, -40}, {297, 131}, {363, -470}},
        {"larger than the area", {100, 50, 400, 150}, {500, 200}, {100, 50}},
    };
    for (const Case& c : cases) {
        POINT at = CentreInWorkArea(c.workArea, c.window);
        EXPECT_EQ(at.x, c.expected.x) << c.what;
        EXPECT_EQ(at.y, c.expected.y) << c.what;
    }
}

// With no capture device the list is empty: confirming only closes.
class NewLockDialogWithoutDevices : public NewLockDialog {
  protected:
    void SetUp() override {
        SimReset();
        // Start-up warns about the missing devices in a box of its own.
        MessageBoxCloser boxes;
        StartWindow();
        EXPECT_EQ(boxes.Boxes().size(), 1u);
    }
};

TEST_F(NewLockDialogWithoutDevices, ConfirmingOnlyCloses) {
    ASSERT_EQ(deviceCount, 0);
    EXPECT_EQ(SendMessageA(Item(IDC_DLG_DEVICES), CB_GETCOUNT, 0, 0), 0);
    EXPECT_EQ(SendMessageA(Item(IDC_DLG_DEVICES), CB_GETCURSEL, 0, 0), CB_ERR);

    struct Case {
        const char* what;
        void (*act)();
    };
    const Case cases[] = {
        {"OK", [] { SendMessageA(Item(IDC_DLG_OK), BM_CLICK, 0, 0); }},
        {"Enter", [] { PressKeyOnFocus(WM_KEYDOWN, VK_RETURN); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ShowPicker();
        c.act();
        ExpectHandedBack();
        EXPECT_TRUE(AddLocks().empty());
        ASSERT_EQ(retrieved.size(), 1u);
        EXPECT_EQ(retrieved[0].message, static_cast<UINT>(WM_CLOSE));
        EXPECT_EQ(TabCount(controlWindows[IDC_TABS]), 2);
    }
}
