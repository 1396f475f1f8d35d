// The tray icon, its menu, the About box, hiding instead of minimising and
// the main window's teardown, on the real main window with the shell tray
// that Wine provides.
#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <atomic>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "config/program_settings.h"
#include "core/device_lock.h"
#include "core/process_handles.h"
#include "core/version.h"
#include "sim/sim_mixer.h"
#include "tests/support/captured_output.h"
#include "tests/support/import_patch.h"
#include "tests/support/lock_record.h"
#include "tests/support/main_window_fixture.h"
#include "tests/support/message_boxes.h"
#include "tests/support/outside_program.h"
#include "tests/support/tray_calls.h"
#include "tests/support/tray_menu.h"
#include "tests/support/tray_probe.h"
#include "tests/support/waits.h"
#include "tests/support/window_with_tray.h"
#include "tray/mute_key.h"
#include "tray/tray_icon.h"
#include "ui/controls.h"
#include "ui/lock_tabs.h"

namespace {

const DWORD BOX_TIMEOUT_MS = 5000;
const int MENU_TIMEOUT_MS = 5000;
const UINT_PTR MENU_TIMER_ID = 77;
const UINT MENU_TIMER_MS = 100;
// The About box's text, seven lines, as the version header makes it.
const char ABOUT_TEXT[] = "" KESTRUNE_PRODUCT "\r\n"
                          "Version " KESTRUNE_VERSION "\r\n"
                          "\r\n"
                          "More great software available at:\r\n"
                          "https://kestrune.example.org\r\n"
                          "\r\n" KESTRUNE_COPYRIGHT;

bool Visible() {
    return IsWindowVisible(mainWindow) != FALSE;
}

void SendTrayMouse(WORD mouseMessage, WORD highWord = 0) {
    SendMessageA(mainWindow, WM_TRAYICON, TRAY_ICON_ID, MAKELPARAM(mouseMessage, highWord));
}

void SendMenuCommand(WPARAM command) {
    SendMessageA(mainWindow, WM_COMMAND, command, 0);
}

// What a popup menu looked like while it was open.
struct OpenedMenu {
    bool seen = false;
    HMENU menu = nullptr;
    RECT rect = {};
    HWND foreground = nullptr;
};

// The tray menu runs a modal loop inside the window procedure; a thread timer
// fires inside it, looks at the menu and then closes it, either with Escape
// or by choosing with the keys given.
OpenedMenu openedMenu;
std::vector<WPARAM> menuKeys;

void CALLBACK LookAtMenu(HWND, UINT, UINT_PTR timer, DWORD) {
    std::vector<HWND> menus = TopWindowsOf(GetCurrentProcessId(), MENU_CLASS);
    if (menus.empty())
        return;
    KillTimer(nullptr, timer);
    openedMenu.seen = true;
    openedMenu.menu = reinterpret_cast<HMENU>(SendMessageA(menus[0], MN_GETHMENU, 0, 0));
    GetWindowRect(menus[0], &openedMenu.rect);
    openedMenu.foreground = GetForegroundWindow();
    if (menuKeys.empty()) {
        EndMenu();
        return;
    }
    for (WPARAM key : menuKeys)
        PostMessageA(menus[0], WM_KEYDOWN, key, 0);
}

// Closes the menu even if LookAtMenu never found it, so a test cannot hang.
void CALLBACK CloseMenuAnyway(HWND, UINT, UINT_PTR timer, DWORD) {
    KillTimer(nullptr, timer);
    EndMenu();
}

// Sends a tray mouse message that should open the menu and returns what was
// open; the menu is closed again before this returns.
OpenedMenu OpenMenuWith(WORD mouseMessage, std::vector<WPARAM> keys = {}) {
    openedMenu = OpenedMenu();
    menuKeys = keys;
    UINT_PTR timer = SetTimer(nullptr, MENU_TIMER_ID, MENU_TIMER_MS, LookAtMenu);
    UINT_PTR guard = SetTimer(nullptr, MENU_TIMER_ID + 1, MENU_TIMEOUT_MS, CloseMenuAnyway);
    SendTrayMouse(mouseMessage);
    KillTimer(nullptr, timer);
    KillTimer(nullptr, guard);
    return openedMenu;
}

struct ShownBox {
    std::string caption;
    std::string text;
    HWND owner = nullptr;
    HICON icon = nullptr;
    std::vector<int> buttons; // control IDs
};

BOOL CALLBACK CollectButton(HWND child, LPARAM ids) {
    char name[32] = "";
    GetClassNameA(child, name, sizeof name);
    if (_stricmp(name, "Button") == 0 && IsWindowVisible(child))
        reinterpret_cast<std::vector<int>*>(ids)->push_back(GetDlgCtrlID(child));
    return TRUE;
}

BOOL CALLBACK FindIconStatic(HWND child, LPARAM found) {
    char name[32] = "";
    GetClassNameA(child, name, sizeof name);
    LONG style = GetWindowLongA(child, GWL_STYLE);
    if (_stricmp(name, "Static") != 0 || (style & SS_TYPEMASK) != SS_ICON)
        return TRUE;
    *reinterpret_cast<HICON*>(found) =
        reinterpret_cast<HICON>(SendMessageA(child, STM_GETICON, 0, 0));
    return FALSE;
}

// The icon that a message box shows.
HICON BoxIcon(HWND box) {
    HICON icon = nullptr;
    EnumChildWindows(box, FindIconStatic, reinterpret_cast<LPARAM>(&icon));
    return icon;
}

// Sends a menu command and reads the message box that it shows, if any:
// a second thread reads it (text, caption, owner, icon) and presses OK. The
// command is sent, so once it has returned no box of its can come any more.
std::vector<ShownBox> BoxesShownBy(WPARAM command) {
    std::vector<ShownBox> boxes;
    std::atomic<bool> returned{false};
    std::thread watcher([&boxes, &returned] {
        HWND box = nullptr;
        WaitUntil(
            [&] {
                std::vector<HWND> found = TopWindowsOf(GetCurrentProcessId(), MESSAGE_BOX_CLASS);
                box = found.empty() ? nullptr : found[0];
                return box || returned;
            },
            BOX_TIMEOUT_MS);
        if (!box)
            return;
        ShownBox shown;
        SeenBox seen = WaitForBoxText(box, BOX_TIMEOUT_MS);
        shown.caption = seen.caption;
        shown.text = seen.text;
        shown.owner = GetWindow(box, GW_OWNER);
        shown.icon = BoxIcon(box);
        EnumChildWindows(box, CollectButton, reinterpret_cast<LPARAM>(&shown.buttons));
        boxes.push_back(shown);
        PostMessageA(box, WM_COMMAND, IDOK, 0);
    });
    SendMenuCommand(command);
    returned = true;
    watcher.join();
    return boxes;
}

// True when `upper` comes before `lower` in the Z order of top-level windows.
bool Above(HWND upper, HWND lower) {
    for (HWND window = GetTopWindow(nullptr); window; window = GetWindow(window, GW_HWNDNEXT)) {
        if (window == upper)
            return true;
        if (window == lower)
            return false;
    }
    return false;
}

bool QuitPosted() {
    MSG message;
    return PeekMessageA(&message, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE) != FALSE;
}

// The shell as it is while it starts at sign-in: while `refusing` it turns
// every new icon away. It counts the icons it is asked to add and passes
// everything else on to the real shell.
struct StartingShell {
    bool refusing = false;
    int adds = 0;
};
StartingShell shell;
using NotifyIconCall = BOOL(WINAPI*)(DWORD, PNOTIFYICONDATAA);
NotifyIconCall realNotifyIcon = nullptr;

BOOL WINAPI NotifyStartingShell(DWORD message, PNOTIFYICONDATAA icon) {
    if (message == NIM_ADD) {
        ++shell.adds;
        if (shell.refusing)
            return FALSE;
    }
    return realNotifyIcon(message, icon);
}

// While it lives, the program's Shell_NotifyIconA reaches the starting shell.
class ShellStandIn {
  public:
    ShellStandIn() {
        shell = StartingShell();
        slot_ = FindImportSlot("shell32.dll", "Shell_NotifyIconA");
        if (!slot_)
            return;
        realNotifyIcon = reinterpret_cast<NotifyIconCall>(*slot_);
        WriteSlot(slot_, reinterpret_cast<void*>(NotifyStartingShell));
    }
    ~ShellStandIn() {
        if (slot_)
            WriteSlot(slot_, reinterpret_cast<void*>(realNotifyIcon));
    }
    ShellStandIn(const ShellStandIn&) = delete;
    ShellStandIn& operator=(const ShellStandIn&) = delete;

    bool Installed() const { return slot_ != nullptr; }

  private:
    void** slot_ = nullptr;
};

// Whether the main window's retry timer was running; asking ends it.
bool StillRetrying() {
    return KillTimer(mainWindow, TRAY_RETRY_TIMER) != FALSE;
}

void SendTaskbarCreated() {
    SendMessageA(mainWindow, RegisterWindowMessageA("TaskbarCreated"), 0, 0);
}

class TrayIcon : public ::testing::Test {
  protected:
    void SetUp() override {
        SimReset();
        SimAddDevice("Desk Microphone");
        ASSERT_TRUE(told_.Installed());
        ASSERT_NE(StartMainWindow(), nullptr);
        // Start-up adds the icon once the window is shown.
        AddTrayIcon();
    }
    void TearDown() override {
        if (IsWindow(mainWindow)) {
            EXPECT_TRUE(CloseMainWindow());
        }
    }

    // What the program told the shell of its icon.
    NotifyIconRecorder told_;
};

} // namespace

TEST(TrayProbe, ShellAnswersModifyOnlyForAnIconItHolds) {
    // The other tests rely on this to see the icon from outside.
    HWND window =
        CreateWindowExA(0, "Static", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    const UINT id = 5;
    EXPECT_FALSE(IconInTray(window, id));
    NOTIFYICONDATAA icon = {};
    icon.cbSize = NOTIFYICONDATAA_V3_SIZE;
    icon.hWnd = window;
    icon.uID = id;
    icon.uFlags = NIF_ICON | NIF_TIP;
    icon.hIcon = LoadIconA(nullptr, IDI_APPLICATION);
    lstrcpyA(icon.szTip, "probe");
    ASSERT_TRUE(Shell_NotifyIconA(NIM_ADD, &icon)) << "no shell tray in this session";
    EXPECT_TRUE(IconInTray(window, id));
    EXPECT_FALSE(IconInTray(window, id + 1));
    EXPECT_TRUE(Shell_NotifyIconA(NIM_DELETE, &icon));
    EXPECT_FALSE(IconInTray(window, id));
    DestroyWindow(window);
}

TEST_F(TrayIcon, RecordNamesTheMainWindowIconOneAndTheCallbackMessage) {
    std::vector<NotifyIconRecorder::Call> calls = told_.Calls();
    ASSERT_FALSE(calls.empty());
    ASSERT_EQ(calls[0].message, static_cast<DWORD>(NIM_ADD));
    const NOTIFYICONDATAA& added = calls[0].icon;
    EXPECT_EQ(added.cbSize, static_cast<DWORD>(NOTIFYICONDATAA_V3_SIZE));
#ifndef _WIN64
    // The shipped 32-bit build hands the shell the 504-byte record.
    EXPECT_EQ(added.cbSize, 504u);
#endif
    EXPECT_EQ(added.hWnd, mainWindow);
    EXPECT_EQ(added.uID, 1u);
    EXPECT_EQ(added.uFlags, 7u); // NIF_MESSAGE | NIF_ICON | NIF_TIP
    EXPECT_EQ(added.uCallbackMessage, 1025u);
    // This test program carries the program's resources.
    EXPECT_NE(added.hIcon, nullptr);
    EXPECT_EQ(added.hIcon, LoadIconA(moduleHandle, APP_ICON_NAME));
    // The product's name alone: no lock, no line after it.
    EXPECT_STREQ(added.szTip, "Kestrune");
    // The rest of the record stays zero.
    EXPECT_EQ(added.dwState, 0u);
    EXPECT_EQ(added.dwStateMask, 0u);
    EXPECT_STREQ(added.szInfo, "");
    EXPECT_STREQ(added.szInfoTitle, "");
    EXPECT_EQ(added.uTimeout, 0u);
    EXPECT_EQ(added.dwInfoFlags, 0u);
    EXPECT_TRUE(IsEqualGUID(added.guidItem, GUID{}));

    EXPECT_TRUE(IconInTray(mainWindow));
    EXPECT_FALSE(StillRetrying()) << "an icon that was added is tried again";
}

// The first items keep their places and ids; the mute key's and the
// balloon's come before "Exit", which stays last.
TEST_F(TrayIcon, MenuHoldsShowHideSeparatorAboutTheAdditionsAndExitInThatOrder) {
    // The list the journeys find an item's place by.
    const TrayMenuItem* expected = TRAY_MENU_ITEMS;
    const int count = TRAY_MENU_ITEM_COUNT;
    HMENU menu = TrayMenu();
    ASSERT_TRUE(IsMenu(menu));
    ASSERT_EQ(GetMenuItemCount(menu), count);
    for (int position = 0; position < count; ++position) {
        char text[64] = "";
        MENUITEMINFOA info = {};
        info.cbSize = sizeof info;
        info.fMask = MIIM_FTYPE | MIIM_ID | MIIM_STATE | MIIM_STRING | MIIM_SUBMENU;
        info.dwTypeData = text;
        info.cch = sizeof text;
        ASSERT_TRUE(GetMenuItemInfoA(menu, position, TRUE, &info)) << position;
        const TrayMenuItem& item = expected[position];
        EXPECT_EQ(info.fType, item.type) << position;
        if (item.type != MFT_SEPARATOR) {
            EXPECT_EQ(info.wID, item.id) << position;
            EXPECT_STREQ(text, item.text) << position;
            // Nothing checked, greyed or default. (A separator always
            // reports itself greyed.)
            EXPECT_EQ(info.fState, 0u) << position;
        }
        EXPECT_EQ(info.hSubMenu, nullptr) << position;
    }
}

TEST_F(TrayIcon, DoubleClickOnTheIconHidesAndBringsBackTheWindow) {
    RECT before;
    GetWindowRect(mainWindow, &before);
    SendTrayMouse(WM_LBUTTONDBLCLK);
    EXPECT_FALSE(Visible());
    EXPECT_TRUE(IsWindow(mainWindow));

    // Out of sight behind another window, then a double click brings it on top.
    HWND other = CreateWindowExA(0, "Static", "other", WS_POPUP | WS_VISIBLE, before.left,
                                 before.top, 200, 200, nullptr, nullptr, nullptr, nullptr);
    SetForegroundWindow(other);
    SendTrayMouse(WM_LBUTTONDBLCLK);
    EXPECT_TRUE(Visible());
    EXPECT_FALSE(IsIconic(mainWindow));
    EXPECT_EQ(GetForegroundWindow(), mainWindow);
    EXPECT_TRUE(Above(mainWindow, other)) << "not brought on top";
    RECT after;
    GetWindowRect(mainWindow, &after);
    EXPECT_TRUE(EqualRect(&before, &after)) << "moved or resized";
    DestroyWindow(other);
}

// Win+M, or a shortcut set to start the program minimised, minimise the
// window without the minimise command, which would have hidden it: out of
// sight all the same, it is brought back by the first toggle.
TEST_F(TrayIcon, ShowHideBringsBackAMinimisedWindow) {
    struct Case {
        const char* what;
        int minimise;
        void (*toggle)();
    };
    const Case cases[] = {
        {"minimised, then the menu", SW_MINIMIZE, [] { SendMenuCommand(IDM_SHOWHIDE); }},
        {"started minimised, then a double click", SW_SHOWMINNOACTIVE,
         [] { SendTrayMouse(WM_LBUTTONDBLCLK); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ShowWindow(mainWindow, c.minimise);
        ASSERT_TRUE(IsIconic(mainWindow));
        c.toggle();
        EXPECT_TRUE(Visible());
        EXPECT_FALSE(IsIconic(mainWindow));
        EXPECT_EQ(GetForegroundWindow(), mainWindow);
        // From there it toggles as ever.
        c.toggle();
        EXPECT_FALSE(Visible());
        c.toggle();
        EXPECT_TRUE(Visible());
    }
}

TEST_F(TrayIcon, LeftOrRightButtonDownOpensTheMenuAtTheCursor) {
    const POINT cursor = {300, 400};
    const HMENU menu = TrayMenu();
    ASSERT_TRUE(IsMenu(menu));
    for (WORD button : {WORD(WM_RBUTTONDOWN), WORD(WM_LBUTTONDOWN)}) {
        SetCursorPos(cursor.x, cursor.y);
        OpenedMenu opened = OpenMenuWith(button);
        ASSERT_TRUE(opened.seen) << "no menu for mouse message " << button;
        EXPECT_EQ(opened.menu, menu) << button;
        // Its bottom-left corner sits at the cursor.
        EXPECT_EQ(opened.rect.left, cursor.x) << button;
        EXPECT_EQ(opened.rect.bottom, cursor.y) << button;
        EXPECT_TRUE(TopWindowsOf(GetCurrentProcessId(), MENU_CLASS).empty()) << "left open";
        EXPECT_TRUE(Visible()) << "the menu alone must not hide the window";
    }
}

// A notification-area menu closes on a click elsewhere only when its owner
// is the foreground window while it is tracked, and a message must reach the
// owner after it.
TEST_F(TrayIcon, MenuIsTrackedWithTheWindowInFrontAndAMessageFollowsIt) {
    HWND other = CreateWindowExA(0, "Static", "another program", WS_POPUP | WS_VISIBLE, 0, 0, 50,
                                 50, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(other, nullptr);
    SetForegroundWindow(other);
    ASSERT_EQ(GetForegroundWindow(), other);
    MSG message;
    while (PeekMessageA(&message, mainWindow, WM_NULL, WM_NULL, PM_REMOVE)) {
    }

    OpenedMenu opened = OpenMenuWith(WM_RBUTTONDOWN);
    ASSERT_TRUE(opened.seen);
    EXPECT_EQ(opened.foreground, mainWindow);
    EXPECT_TRUE(PeekMessageA(&message, mainWindow, WM_NULL, WM_NULL, PM_REMOVE))
        << "no WM_NULL posted after the menu";
    DestroyWindow(other);
}

TEST_F(TrayIcon, OtherMouseActivityOverTheIconDoesNothing) {
    DefWindowProcSpy spy;
    ASSERT_TRUE(spy.Installed());
    const WORD others[] = {WM_MOUSEMOVE,     WM_LBUTTONUP,   WM_RBUTTONUP,
                           WM_RBUTTONDBLCLK, WM_MBUTTONDOWN, WM_MBUTTONDBLCLK};
    for (WORD mouse : others) {
        OpenedMenu opened = OpenMenuWith(mouse);
        EXPECT_FALSE(opened.seen) << "menu opened for " << mouse;
        EXPECT_TRUE(Visible()) << mouse;
    }
    // Only the low word names the mouse message.
    SendTrayMouse(WM_LBUTTONDBLCLK, 0x1234);
    EXPECT_FALSE(Visible());
    // Every one still went on to the default procedure.
    EXPECT_EQ(spy.CallsFor(WM_TRAYICON).size(), std::size(others) + 1);
}

TEST_F(TrayIcon, ChoosingFromTheOpenMenuReachesTheWindowAsItsCommand) {
    // Down, Enter picks the first item, "Show/Hide Window".
    OpenedMenu opened = OpenMenuWith(WM_RBUTTONDOWN, {VK_DOWN, VK_RETURN});
    ASSERT_TRUE(opened.seen);
    RunLoopUntil([] { return !Visible(); }, 2000);
    EXPECT_FALSE(Visible());

    // Up, Enter picks the last one, "Exit".
    opened = OpenMenuWith(WM_LBUTTONDOWN, {VK_UP, VK_RETURN});
    ASSERT_TRUE(opened.seen);
    RunLoopUntil([] { return !IsWindow(mainWindow); }, 2000);
    EXPECT_FALSE(IsWindow(mainWindow));
}

TEST_F(TrayIcon, ShowHideCommandTogglesAndIgnoresTheHighWord) {
    DefWindowProcSpy spy;
    ASSERT_TRUE(spy.Installed());
    SendMenuCommand(IDM_SHOWHIDE);
    EXPECT_FALSE(Visible());
    SendMenuCommand(IDM_SHOWHIDE);
    EXPECT_TRUE(Visible());
    EXPECT_EQ(GetForegroundWindow(), mainWindow);
    SendMenuCommand(MAKEWPARAM(IDM_SHOWHIDE, 1));
    EXPECT_FALSE(Visible());
    // Each command still went on to the default procedure.
    EXPECT_EQ(spy.CallsFor(WM_COMMAND).size(), 3u);
}

TEST_F(TrayIcon, AboutShowsSevenLinesOwnedByTheWindowVisibleOrHidden) {
    const HICON information = LoadIconA(nullptr, IDI_INFORMATION);
    ASSERT_NE(information, LoadIconA(nullptr, IDI_WARNING));
    for (bool hidden : {false, true}) {
        if (hidden)
            ShowWindow(mainWindow, SW_HIDE);
        std::vector<ShownBox> boxes = BoxesShownBy(IDM_ABOUT);
        ASSERT_EQ(boxes.size(), 1u) << "hidden " << hidden;
        EXPECT_EQ(boxes[0].caption, "About Kestrune");
        EXPECT_EQ(boxes[0].text, ABOUT_TEXT);
        EXPECT_EQ(boxes[0].owner, mainWindow);
        EXPECT_EQ(boxes[0].icon, information);
        EXPECT_EQ(boxes[0].buttons, std::vector<int>{IDOK});
        EXPECT_TRUE(TopWindowsOf(GetCurrentProcessId(), MESSAGE_BOX_CLASS).empty());
    }

    // What the version header fills in: the product's name, and a version
    // and a credit that are each one line and say something, so that the
    // text has its seven lines.
    EXPECT_STREQ(KESTRUNE_PRODUCT, "Kestrune");
    for (const std::string part : {KESTRUNE_VERSION, KESTRUNE_COPYRIGHT}) {
        EXPECT_NE(part, "");
        EXPECT_EQ(part.find_first_of("\r\n"), std::string::npos) << part;
    }
}

TEST_F(TrayIcon, ExitClosesTheWindowAndUnknownCommandsDoNothing) {
    for (WPARAM unknown : {WPARAM(1), WPARAM(4), WPARAM(0xFFFF)}) {
        std::vector<ShownBox> boxes = BoxesShownBy(unknown);
        EXPECT_TRUE(boxes.empty()) << unknown;
        EXPECT_TRUE(Visible()) << unknown;
    }
    EXPECT_FALSE(QuitPosted());

    DefWindowProcSpy spy;
    ASSERT_TRUE(spy.Installed());
    HWND window = mainWindow;
    SendMenuCommand(IDM_EXIT);
    // WM_CLOSE was sent, so the window is gone before the command returns.
    EXPECT_FALSE(IsWindow(mainWindow));
    std::vector<DefWindowProcSpy::Call> closes = spy.CallsFor(WM_CLOSE);
    ASSERT_EQ(closes.size(), 1u);
    EXPECT_EQ(closes[0].window, window);
    EXPECT_EQ(closes[0].wParam, 0u);
    EXPECT_EQ(closes[0].lParam, 0);
    EXPECT_TRUE(QuitPosted());
}

TEST_F(TrayIcon, MinimiseHidesInsteadAndOtherSystemCommandsPassOn) {
    DefWindowProcSpy spy;
    ASSERT_TRUE(spy.Installed());
    // The low four bits carry how the command was given; they are ignored.
    for (WPARAM minimise :
         {WPARAM(SC_MINIMIZE), WPARAM(SC_MINIMIZE | 2), WPARAM(SC_MINIMIZE | 15)}) {
        ShowWindow(mainWindow, SW_SHOWNORMAL);
        LRESULT result = SendMessageA(mainWindow, WM_SYSCOMMAND, minimise, 0);
        EXPECT_EQ(result, 0) << minimise;
        EXPECT_FALSE(Visible()) << minimise;
        EXPECT_FALSE(IsIconic(mainWindow)) << "minimised instead of hidden " << minimise;
    }
    EXPECT_TRUE(spy.CallsFor(WM_SYSCOMMAND).empty()) << "minimise reached DefWindowProcA";

    ShowWindow(mainWindow, SW_SHOWNORMAL);
    SendMessageA(mainWindow, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    SendMessageA(mainWindow, WM_SYSCOMMAND, SC_RESTORE, 0);
    SendMessageA(mainWindow, WM_SYSCOMMAND, SC_CLOSE, 0);
    std::vector<DefWindowProcSpy::Call> passed = spy.CallsFor(WM_SYSCOMMAND);
    ASSERT_EQ(passed.size(), 3u);
    EXPECT_EQ(passed[0].wParam, static_cast<WPARAM>(SC_MAXIMIZE));
    EXPECT_EQ(passed[1].wParam, static_cast<WPARAM>(SC_RESTORE));
    EXPECT_EQ(passed[2].wParam, static_cast<WPARAM>(SC_CLOSE));
    // SC_CLOSE, handled by default, closes the window.
    EXPECT_FALSE(IsWindow(mainWindow));
    EXPECT_TRUE(QuitPosted());
}

// What the dialog saw of the teardown when its own destruction came.
struct TeardownSeen {
    bool dialogDestroyed = false;
    bool iconInTray = true;
    bool menuAlive = true;
    bool fontsAlive = false;
    bool quitPosted = true;
};
TeardownSeen teardownSeen;
HMENU menuBeforeTeardown = nullptr;
// The main window's three fonts, as its controls report them.
const int FONT_USERS[] = {IDC_WELCOME, IDC_TABS, IDC_CLOSETAB};
HFONT fontsBeforeTeardown[std::size(FONT_USERS)] = {};
WNDPROC dialogProc = nullptr;
HWND windowBeforeTeardown = nullptr;

LRESULT CALLBACK WatchDialogDestroy(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DESTROY) {
        teardownSeen.dialogDestroyed = true;
        teardownSeen.iconInTray = IconInTray(windowBeforeTeardown);
        teardownSeen.menuAlive = IsMenu(menuBeforeTeardown) != FALSE;
        teardownSeen.fontsAlive =
            std::all_of(std::begin(fontsBeforeTeardown), std::end(fontsBeforeTeardown),
                        [](HFONT font) { return GetObjectType(font) == OBJ_FONT; });
        teardownSeen.quitPosted = QuitPosted();
    }
    return CallWindowProcA(dialogProc, window, message, wParam, lParam);
}

TEST_F(TrayIcon, DestroyRemovesIconAndMenuThenTheDialogThenFontsAndQuits) {
    HWND dialog = PickerWindow();
    ASSERT_TRUE(IsWindow(dialog));
    ASSERT_TRUE(IconInTray(mainWindow));
    menuBeforeTeardown = TrayMenu();
    ASSERT_TRUE(IsMenu(menuBeforeTeardown));
    windowBeforeTeardown = mainWindow;
    for (size_t i = 0; i < std::size(FONT_USERS); ++i) {
        fontsBeforeTeardown[i] =
            reinterpret_cast<HFONT>(SendMessageA(Control(FONT_USERS[i]), WM_GETFONT, 0, 0));
        ASSERT_EQ(GetObjectType(fontsBeforeTeardown[i]), static_cast<DWORD>(OBJ_FONT))
            << "control " << FONT_USERS[i];
    }
    dialogProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(dialog, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(WatchDialogDestroy)));

    DefWindowProcSpy spy;
    ASSERT_TRUE(spy.Installed());
    // The system destroys owned windows before their owner's WM_DESTROY;
    // without an owner, only the teardown's own call can end the dialog.
    SetWindowLongPtrA(dialog, GWLP_HWNDPARENT, 0);
    DestroyWindow(mainWindow);

    // The dialog went after the icon and the menu, before the fonts and the quit.
    ASSERT_TRUE(teardownSeen.dialogDestroyed);
    EXPECT_FALSE(teardownSeen.iconInTray);
    EXPECT_FALSE(teardownSeen.menuAlive);
    EXPECT_TRUE(teardownSeen.fontsAlive);
    EXPECT_FALSE(teardownSeen.quitPosted);

    EXPECT_FALSE(IsWindow(dialog));
    for (HFONT font : fontsBeforeTeardown)
        EXPECT_EQ(GetObjectType(font), 0u) << "font not deleted";
    // The controls went with the window: the loop pass after the quit must
    // not send to their handles, which other windows may get.
    for (int id = 0; id < CONTROL_SLOTS; ++id)
        EXPECT_EQ(controlWindows[id], nullptr) << "control " << id;
    MSG quit;
    ASSERT_TRUE(PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(quit.wParam, 0u);
    // The main window's WM_DESTROY is answered with 0, without the default
    // procedure (the dialog's own goes there).
    for (const DefWindowProcSpy::Call& call : spy.CallsFor(WM_DESTROY))
        EXPECT_NE(call.window, windowBeforeTeardown);
}

TEST_F(TrayIcon, TaskbarCreatedAddsTheIconAgain) {
    const UINT taskbarCreated = RegisterWindowMessageA("TaskbarCreated");
    // The shell restarted and lost every icon.
    ASSERT_TRUE(DropIconFromTray(mainWindow));
    ASSERT_FALSE(IconInTray(mainWindow));
    SendMessageA(mainWindow, taskbarCreated, 0, 0);
    EXPECT_TRUE(IconInTray(mainWindow));
    // A second announcement while the icon is there leaves one icon.
    SendMessageA(mainWindow, taskbarCreated, 0, 0);
    EXPECT_FALSE(StillRetrying()) << "the icon already there taken for a refusal";
    EXPECT_TRUE(DropIconFromTray(mainWindow));
    EXPECT_FALSE(IconInTray(mainWindow));
}

// A start in the tray at sign-in, with the shell not taking icons yet.
class TrayIconWhileTheShellStarts : public ::testing::Test {
  protected:
    void SetUp() override {
        SimReset();
        SimAddDevice("Desk Microphone");
        ASSERT_NE(StartMainWindow(), nullptr);
        ShowWindow(mainWindow, SW_HIDE);
        ASSERT_TRUE(standIn_.Installed());
    }
    void TearDown() override {
        if (IsWindow(mainWindow)) {
            EXPECT_TRUE(CloseMainWindow());
        }
    }

    // Start-up's attempt, which the shell turns away.
    void AddRefused() {
        shell.refusing = true;
        shell.adds = 0;
        AddTrayIcon();
        ASSERT_EQ(shell.adds, 1);
        ASSERT_FALSE(IconInTray(mainWindow));
    }

  private:
    ShellStandIn standIn_;
};

TEST_F(TrayIconWhileTheShellStarts, IconComesOnALaterTickOrWithTheShellsAnnouncement) {
    struct Case {
        const char* what;
        bool (*shellReady)();
    };
    const Case cases[] = {
        {"a tick of the retry timer",
         [] {
             return RunLoopUntil([] { return IconInTray(mainWindow); },
                                 3 * static_cast<int>(TRAY_RETRY_MS));
         }},
        {"TaskbarCreated",
         [] {
             SendTaskbarCreated();
             return IconInTray(mainWindow);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AddRefused();
        shell.refusing = false;
        EXPECT_TRUE(c.shellReady()) << "the icon did not come";
        EXPECT_FALSE(Visible()) << "shown although the icon came";
        EXPECT_FALSE(StillRetrying());
        DropIconFromTray(mainWindow);
    }
}

TEST_F(TrayIconWhileTheShellStarts, GivesUpAfterItsRetriesAndShowsTheWindow) {
    AddRefused();
    // The ticks as the timer would bring them, without waiting for it.
    auto tick = [] { SendMessageA(mainWindow, WM_TIMER, TRAY_RETRY_TIMER, 0); };
    for (int retry = 1; retry < TRAY_RETRIES; ++retry)
        tick();
    EXPECT_EQ(shell.adds, TRAY_RETRIES) << "not one try per tick";
    EXPECT_FALSE(Visible()) << "shown before the last retry";

    tick();
    EXPECT_EQ(shell.adds, TRAY_RETRIES + 1);
    EXPECT_TRUE(Visible()) << "no icon and no window";
    EXPECT_FALSE(IsIconic(mainWindow));
    EXPECT_FALSE(StillRetrying());
    // A tick queued before the end tries nothing more.
    tick();
    EXPECT_EQ(shell.adds, TRAY_RETRIES + 1);

    // A shell that comes up later announces itself and gets the icon.
    shell.refusing = false;
    SendTaskbarCreated();
    EXPECT_TRUE(IconInTray(mainWindow));
}

// An announcement before start-up has added the icon finds no icon to give
// back: it neither adds one nor starts retrying.
TEST(TrayIconBeforeStart, TaskbarCreatedBeforeTheIconWasAddedAddsNothing) {
    SimReset();
    SimAddDevice("Desk Microphone");
    ASSERT_NE(StartMainWindow(), nullptr);
    {
        ShellStandIn standIn;
        ASSERT_TRUE(standIn.Installed());
        SendTaskbarCreated();
        EXPECT_EQ(shell.adds, 0) << "an icon added from a record start-up never filled";
        EXPECT_FALSE(StillRetrying());
    }
    EXPECT_FALSE(IconInTray(mainWindow));
    // Start-up adds it afterwards as usual.
    AddTrayIcon();
    EXPECT_TRUE(IconInTray(mainWindow));
    EXPECT_TRUE(CloseMainWindow());
}

// A lock's tip line says what its device does: a held value the device does
// not take is marked, a control the lock does not hold is not, and a device
// that is plugged in but does not answer says so instead of what is held.
TEST(TrayTipTruth, ALineSaysWhetherTheDeviceRefusesOrDoesNotAnswer) {
    auto lock = [](const char* name, DWORD flags, int percent, LONG mute) {
        DeviceLock made = {};
        lstrcpynA(made.deviceName, name, DEVICE_NAME_SIZE);
        made.flags = flags | LOCK_ACTIVE;
        made.lockedVolume = PercentToLevel(percent);
        made.lockedMute = mute;
        made.mixer = reinterpret_cast<HMIXER>(1);
        return made;
    };
    DeviceLock muteRefused = lock("Desk Mic", LOCK_VOLUME | LOCK_MUTE, 60, LOCKED_MUTED);
    muteRefused.reading.mute.refuses = true;
    DeviceLock volumeRefused = lock("Desk Mic", LOCK_VOLUME, 60, 0);
    volumeRefused.reading.volume.refuses = true;
    // Its mute refused while it was held, then the mute lock was switched off.
    DeviceLock notHeldRefused = lock("Desk Mic", LOCK_VOLUME, 60, LOCKED_MUTED);
    notHeldRefused.reading.mute.refuses = true;
    DeviceLock notAnswering = lock("Desk Mic", LOCK_VOLUME | LOCK_MUTE, 60, LOCKED_MUTED);
    notAnswering.mixer = nullptr;
    DeviceLock headset = lock("Headset", LOCK_VOLUME, 40, 0);
    const struct {
        std::vector<const DeviceLock*> locks;
        const char* tip;
    } cases[] = {
        {{&muteRefused}, "Kestrune\nDesk Mic: 60 %, muted (device refuses)"},
        {{&volumeRefused}, "Kestrune\nDesk Mic: 60 % (device refuses)"},
        {{&notHeldRefused}, "Kestrune\nDesk Mic: 60 %"},
        {{&notAnswering}, "Kestrune\nDesk Mic: does not answer"},
        {{&muteRefused, &headset},
         "Kestrune\nDesk Mic: 60 %, muted (device refuses)\nHeadset: 40 %"},
        {{&headset, &notAnswering}, "Kestrune\nHeadset: 40 %\nDesk Mic: does not answer"},
    };
    for (const auto& c : cases) {
        char tip[TRAY_TIP_SIZE];
        FormatTrayTip(c.locks.data(), static_cast<int>(c.locks.size()), CP_ACP, tip);
        EXPECT_STREQ(tip, c.tip);
    }
}

namespace {

const LONG SIXTY = PercentToLevel(60);

std::string Tip(const std::vector<DeviceLock>& locks, UINT codePage = CP_ACP) {
    std::vector<const DeviceLock*> order;
    for (const DeviceLock& lock : locks)
        order.push_back(&lock);
    char tip[TRAY_TIP_SIZE];
    FormatTrayTip(order.data(), static_cast<int>(order.size()), codePage, tip);
    return tip;
}

TEST(TrayTip, OneLinePerLockInTheGivenOrder) {
    EXPECT_EQ(Tip({}), "Kestrune");
    EXPECT_EQ(Tip({LockRecord("Desk Mic", LOCK_VOLUME | LOCK_MUTE, SIXTY, LOCKED_MUTED)}),
              "Kestrune\nDesk Mic: 60 %, muted");
    EXPECT_EQ(
        Tip({LockRecord("Line In", LOCK_MUTE, 0, 0), LockRecord("USB", LOCK_VOLUME, 65535, 0),
             LockRecord("Cam", 0, SIXTY, 1), LockRecord("Gone", LOCK_VOLUME, SIXTY, 0, false)}),
        "Kestrune\nLine In: unmuted\nUSB: 100 %\nCam: not held\nGone: waiting");
}

TEST(TrayTip, ATextTooLongForTheTipIsCutAndEndsWithDots) {
    // Five lines of 31-character names: far more than 127 characters.
    std::vector<DeviceLock> locks;
    for (char c = 'A'; c < 'F'; ++c)
        locks.push_back(LockRecord(std::string(31, c).c_str(), LOCK_VOLUME, SIXTY, 0));
    std::string tip = Tip(locks);
    ASSERT_EQ(tip.size(), 127u);
    EXPECT_EQ(tip.substr(124), "...");
    EXPECT_EQ(tip.substr(0, 48), "Kestrune\n" + std::string(31, 'A') + ": 60 %\nB");

    std::vector<DeviceLock> fits = {
        LockRecord(std::string(31, 'n').c_str(), LOCK_VOLUME, SIXTY, 0),
        LockRecord(std::string(31, 'o').c_str(), LOCK_VOLUME, SIXTY, 0),
        LockRecord(std::string(31, 'p').c_str(), LOCK_VOLUME, SIXTY, 0)};
    // 8 + 3 * (1 + 31 + 6) = 122: whole, no dots.
    EXPECT_EQ(Tip(fits).size(), 122u);
    EXPECT_EQ(Tip(fits).find("..."), std::string::npos);
    fits.push_back(LockRecord("abc", LOCK_MUTE, 0, 0)); // + 1 + 3 + 2 + 7 = 135
    EXPECT_EQ(Tip(fits).size(), 127u);
    EXPECT_EQ(Tip(fits).substr(119), "0 %\na...");
}

TEST(TrayTip, TheCutNeverLeavesHalfADoubleByteCharacter) {
    // In code page 932, 0x82 0xA0 is one character: names of them put a
    // character across the cut at byte 124.
    std::vector<DeviceLock> locks;
    std::string wide;
    for (int i = 0; i < 15; ++i)
        wide += "\x82\xA0";
    for (int i = 0; i < 4; ++i)
        locks.push_back(LockRecord(i == 0 ? "ABCDE" : wide.c_str(), LOCK_VOLUME, SIXTY, 0));
    // 8 + (1 + 5 + 6) = 20, then lines of 1 + 30 + 6 bytes: the last line's
    // characters start at 95, 97, ... 123, so that a cut at 124 would cut
    // the last of them in two.
    std::string tip = Tip(locks, 932);
    EXPECT_EQ(tip.size(), 126u);
    EXPECT_EQ(tip.substr(tip.size() - 3), "...");
    std::string kept = tip.substr(0, tip.size() - 3);
    // No lone lead byte before the dots.
    size_t i = 0;
    while (i < kept.size())
        i += IsDBCSLeadByteEx(932, static_cast<BYTE>(kept[i])) ? 2 : 1;
    EXPECT_EQ(i, kept.size());
}

// The icon and the menu as the locks change them.
class TrayIconWithLocks : public WindowWithTray {
  protected:
    HICON Icon(const char* name) { return LoadIconA(moduleHandle, name); }
    // The icon that the shell was told last.
    HICON ToldIcon() { return told_.LastTold().hIcon; }
    bool MenuChecked(UINT id) {
        return (GetMenuState(TrayMenu(), id, MF_BYCOMMAND) & MF_CHECKED) != 0;
    }
    std::string MenuText(UINT id) {
        char text[64] = "";
        GetMenuStringA(TrayMenu(), id, text, sizeof text, MF_BYCOMMAND);
        return text;
    }
};

TEST_F(TrayIconWithLocks, TheTipFollowsTheLocksAndTheKeyMutesAndUnmutesEveryMuteLock) {
    AddLock(0);
    EXPECT_EQ(ToldTip(), "Kestrune\nDesk Mic: not held");
    Click(IDC_MUTELOCK);
    EXPECT_EQ(ToldTip(), "Kestrune\nDesk Mic: unmuted");
    AddLock(1);
    Click(IDC_VOLLOCK);
    EXPECT_EQ(ToldTip(), "Kestrune\nDesk Mic: unmuted\nHeadset: 0 %");
    EXPECT_EQ(ToldIcon(), Icon("APP_ICON"));

    // Desk Mic's mute lock holds it unmuted: the key mutes it, and only it.
    SimClearLog();
    SendMessageA(mainWindow, WM_HOTKEY, MUTE_HOTKEY_ID, 0);
    RunLoopFor(50);
    EXPECT_EQ(SimGetMute(0), 1u);
    EXPECT_EQ(SimGetMute(1), 0u);
    EXPECT_NE(DeviceLockTable[0].lockedMute, 0);
    // Desk Mic is not the page shown: the Headset's box is left alone.
    EXPECT_EQ(SendMessageA(Control(IDC_MUTED), BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_EQ(ToldTip(), "Kestrune\nDesk Mic: muted\nHeadset: 0 %");
    EXPECT_EQ(ToldIcon(), Icon("APP_ICON_MUTED"));
    EXPECT_NE(Icon("APP_ICON_MUTED"), Icon("APP_ICON"));
    EXPECT_EQ(reinterpret_cast<HICON>(SendMessageA(mainWindow, WM_GETICON, ICON_BIG, 0)),
              Icon("APP_ICON_MUTED"));
    EXPECT_TRUE(MenuChecked(IDM_MUTEHELD));

    // An outside unmute is undone while muted.
    OutsideProgram other(SIM_LINE_ID);
    ASSERT_EQ(other.SetMute(0, 0), MMSYSERR_NOERROR);
    RunLoopUntil([] { return SimGetMute(0) != 0; }, 2000);
    EXPECT_NE(SimGetMute(0), 0u);

    // The menu item does what the key does: all unmuted again.
    SendMessageA(mainWindow, WM_COMMAND, IDM_MUTEHELD, 0);
    RunLoopFor(50);
    EXPECT_EQ(SimGetMute(0), 0u);
    EXPECT_EQ(ToldIcon(), Icon("APP_ICON"));
    EXPECT_FALSE(MenuChecked(IDM_MUTEHELD));
    EXPECT_EQ(SendMessageA(Control(IDC_MUTED), BM_GETCHECK, 0, 0), BST_UNCHECKED);
}

// The tip lists the locks in the order of their tabs, which is the order
// they were added in, not the order of the devices.
TEST_F(TrayIconWithLocks, TheTipListsTheLocksInTabOrder) {
    AddLock(1);
    AddLock(0);
    Click(IDC_VOLLOCK);
    ASSERT_EQ(SelectedDeviceIndex(), 0);
    EXPECT_EQ(ToldTip(), "Kestrune\nHeadset: not held\nDesk Mic: 0 %");
}

// The menu's ticks: "Notify When a Lock Acts" while it is on, "Mute Held
// Devices" while the mute locks hold muted, whatever made them so.
TEST_F(TrayIconWithLocks, TheMenuTicksWhatIsOn) {
    EXPECT_FALSE(MenuChecked(IDM_NOTIFY));
    SendMessageA(mainWindow, WM_COMMAND, IDM_NOTIFY, 0);
    EXPECT_TRUE(programSettings.notify);
    EXPECT_TRUE(MenuChecked(IDM_NOTIFY));
    SendMessageA(mainWindow, WM_COMMAND, IDM_NOTIFY, 0);
    EXPECT_FALSE(programSettings.notify);
    EXPECT_FALSE(MenuChecked(IDM_NOTIFY));

    AddLock(0);
    Click(IDC_MUTELOCK);
    EXPECT_FALSE(MenuChecked(IDM_MUTEHELD)) << "held unmuted";
    // Muted on its page, not with the key.
    Click(IDC_MUTED);
    ASSERT_NE(DeviceLockTable[0].lockedMute, 0);
    EXPECT_TRUE(MenuChecked(IDM_MUTEHELD));
    // No mute lock left.
    Click(IDC_MUTELOCK);
    EXPECT_FALSE(MenuChecked(IDM_MUTEHELD));
}

TEST_F(TrayIconWithLocks, AKeyAnotherProgramHoldsIsReportedOnceAndTheMenuSaysSo) {
    HWND other =
        CreateWindowExA(0, "Static", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_TRUE(RegisterHotKey(other, 7, MOD_CONTROL | MOD_ALT | MOD_SHIFT, 'M'));
    CapturedOutput output;
    RegisterMuteKeys();
    RefreshTrayState();
    EXPECT_TRUE(MuteHotkeyInUse());
    EXPECT_EQ(output.Text(), "Mute hotkey in use by another program\r\n");
    EXPECT_EQ(MenuText(IDM_MUTEHOTKEY), "Mute Hotkey... (in use)");

    // Free again, the next registration takes it, and the menu says so.
    UnregisterHotKey(other, 7);
    DestroyWindow(other);
    RegisterMuteKeys();
    RefreshTrayState();
    EXPECT_FALSE(MuteHotkeyInUse());
    EXPECT_EQ(MenuText(IDM_MUTEHOTKEY), "Mute Hotkey...");
    EXPECT_EQ(output.Text(), "Mute hotkey in use by another program\r\n");
    // Now it is ours: another registration of it fails.
    EXPECT_FALSE(RegisterHotKey(nullptr, 8, MOD_CONTROL | MOD_ALT | MOD_SHIFT, 'M'));

    // No key registers nothing and reports nothing.
    programSettings.muteHotkey = 0;
    RegisterMuteKeys();
    RefreshTrayState();
    EXPECT_FALSE(MuteHotkeyInUse());
    EXPECT_TRUE(RegisterHotKey(nullptr, 9, MOD_CONTROL | MOD_ALT | MOD_SHIFT, 'M'));
    UnregisterHotKey(nullptr, 9);
}

} // namespace
