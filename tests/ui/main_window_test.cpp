// The real main window, created as start-up creates it: its controls, fonts,
// size limits, layout, the forwarding of nested notifications and which
// messages go on to the default window procedure.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "core/device_lock.h"
#include "core/process_handles.h"
#include "core/version.h"
#include "sim/sim_mixer.h"
#include "tests/support/main_window_fixture.h"
#include "tests/support/mixer_tool.h"
#include "tests/support/window_reading.h"
#include "ui/control_table.h"
#include "ui/controls.h"
#include "ui/main_window.h"

namespace {

// Exercises the real main window through Win32 calls and sent messages, with a simulated mixer
// behind it. The fixture MainWindow resets the mixer, adds devices and starts the window before a
// test; MainWindowLifetime leaves the start to the test, so that a spy or hook can be in place
// first. Hook procedures receive no context pointer, so they write into file-level lists that the
// tests clear before recording and compare with tables afterwards. Messages sent directly are
// handled before the call returns, while posted ones need the message loop to run. The disabled
// test at the end measures a delay against a second process.
const int FIXED_HEIGHT = 233;
// An outer width, frame included, like FIXED_HEIGHT; CLIENT_WIDTH leaves the frame out, so the two
// widths can't be compared directly.
const int MIN_WIDTH = 330;
const int CLIENT_WIDTH = 400;
// Font sizes in points; PixelHeight turns them into the heights a LOGFONT holds.
const int MAIN_POINTS = 10;
const int SMALL_POINTS = 8;
const int TINY_POINTS = 7;
// Long enough for posted messages to be handled by the loop.
const int SETTLE_MS = 50;

// A window's rectangle in its parent's client coordinates.
RECT RectInParent(HWND window) {
    RECT rect = {};
    GetWindowRect(window, &rect);
    // A RECT is passed as two points, its corners, and a null source window means screen
    // coordinates.
    MapWindowPoints(nullptr, GetParent(window), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

RECT OuterRect(HWND window) {
    RECT rect = {};
    GetWindowRect(window, &rect);
    return rect;
}

RECT ClientRect(HWND window) {
    RECT rect = {};
    GetClientRect(window, &rect);
    return rect;
}

// Gives the font height for a point size at the screen's resolution. It is negative because a
// negative lfHeight asks for the character height without the internal leading: 10 points at 96
// dpi give 10 * 96 / 72 = 13.3, rounded by MulDiv to 13, so -13.
int PixelHeight(int points) {
    HDC dc = GetDC(mainWindow);
    int height = -MulDiv(points, GetDeviceCaps(dc, LOGPIXELSY), 72);
    ReleaseDC(mainWindow, dc);
    return height;
}

// Messages sent to chosen windows of this thread, seen before the window
// procedure runs them.
struct SentMessage {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    WINDOWPOS position; // a copy, for WM_WINDOWPOSCHANGING
};
// Both lists are shared by RecordSent and SentMessageRecorder, so one recorder at a time can be in
// use.
std::vector<SentMessage> sentMessages;
std::vector<HWND> watchedWindows;

// Runs for messages sent to windows of the hooked thread. Posted messages that the loop dispatches
// don't pass through this kind of hook, so tests that rely on it have to use sent ones.
LRESULT CALLBACK RecordSent(int code, WPARAM wParam, LPARAM lParam) {
    const CWPSTRUCT* sent = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code == HC_ACTION && std::find(watchedWindows.begin(), watchedWindows.end(), sent->hwnd) !=
                                 watchedWindows.end()) {
        // The position stays zeroed for messages other than WM_WINDOWPOSCHANGING. For the rest,
        // lParam is kept as a bare value and must not be followed later if it was a pointer.
        SentMessage copy = {sent->hwnd, sent->message, sent->wParam, sent->lParam, {}};
        // The record lives on the sender's stack only while it is handled.
        if (sent->message == WM_WINDOWPOSCHANGING)
            copy.position = *reinterpret_cast<const WINDOWPOS*>(sent->lParam);
        sentMessages.push_back(copy);
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// While it lives, records the messages sent to the watched windows.
class SentMessageRecorder {
  public:
    // Fills the watch list before the hook goes in, so the first message seen is already filtered
    // correctly. Clearing the record here means that a second recorder wipes what an earlier one
    // has collected.
    explicit SentMessageRecorder(std::vector<HWND> windows) {
        sentMessages.clear();
        watchedWindows = std::move(windows);
        // No module handle is needed because the procedure lies in this process and the hook
        // covers the current thread alone.
        hook_ = SetWindowsHookExA(WH_CALLWNDPROC, RecordSent, nullptr, GetCurrentThreadId());
    }
    // Ends the watching but leaves the recorded messages in place until the next recorder clears
    // them.
    ~SentMessageRecorder() {
        if (hook_)
            UnhookWindowsHookEx(hook_);
        watchedWindows.clear();
    }
    // A copy would remove the same hook a second time.
    SentMessageRecorder(const SentMessageRecorder&) = delete;
    SentMessageRecorder& operator=(const SentMessageRecorder&) = delete;

    // To be asserted before anything is sent: without a hook the record stays empty, which would
    // look as if no message had arrived.
    bool Installed() const { return hook_ != nullptr; }
    // Picks out one window's messages of one kind, in the order they were sent.
    std::vector<SentMessage> To(HWND window, UINT message) const {
        std::vector<SentMessage> found;
        for (const SentMessage& sent : sentMessages)
            if (sent.window == window && sent.message == message)
                found.push_back(sent);
        return found;
    }

  private:
    HHOOK hook_ = nullptr;
};

// Counts the default-procedure calls that match in window, message and both parameters. Comparing
// all four keeps out calls with the same message number that belong to another window or were
// caused along the way.
int DefCallsFor(const DefWindowProcSpy& spy, HWND window, UINT message, WPARAM wParam,
                LPARAM lParam) {
    int count = 0;
    for (const DefWindowProcSpy::Call& call : spy.CallsFor(message))
        if (call.window == window && call.wParam == wParam && call.lParam == lParam)
            ++count;
    return count;
}

class MainWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        // The reset comes before the devices are added, and the devices before the window starts,
        // since start-up is what finds them. A failed assertion here makes the test body be
        // skipped.
        SimReset();
        SimAddDevice("Desk Microphone");
        SimAddDevice("Headset Mic");
        ASSERT_NE(StartMainWindow(), nullptr);
    }
    void TearDown() override {
        // The handle may be null after a failed start, or may belong to a window that the test has
        // already closed.
        if (mainWindow && IsWindow(mainWindow)) {
            EnableWindow(mainWindow, TRUE);
            EXPECT_TRUE(CloseMainWindow());
        }
    }
};

} // namespace

TEST_F(MainWindow, CreatesItsTwelveControlsAsListed) {
    const DWORD CHILD = WS_CHILD; // WS_VISIBLE is checked against the page state below
    struct Expected {
        int id;
        const char* className;
        const char* text; // null: checked by its own test
        DWORD style;
        DWORD exStyle;
        // The number of the parent control, not a handle, because the handles are known only once
        // the window runs.
        int parentId; // 0: the main window
        // The control's own WS_VISIBLE bit, not whether it can be seen: the volume label has the
        // bit set while its group, and so the label too, is hidden.
        bool visibleBit;
    };
    const Expected controls[] = {
        {IDC_TABS, "SysTabControl32", "", CHILD | WS_CLIPSIBLINGS | TCS_OWNERDRAWFIXED, 0, 0, true},
        {IDC_CLOSETAB, "Button", "x", CHILD | BS_OWNERDRAW, 0, 0, false},
        {IDC_WELCOME, "Static", nullptr, CHILD, 0, IDC_TABS, true},
        {IDC_VOLGROUP, "Button", "Volume", CHILD | WS_CLIPSIBLINGS | BS_GROUPBOX, WS_EX_TRANSPARENT,
         IDC_TABS, false},
        {IDC_VOLLABEL, "Static", "Volume:", CHILD, WS_EX_TRANSPARENT, IDC_VOLGROUP, true},
        {IDC_VOLVALUE, "Static", "69", CHILD, WS_EX_TRANSPARENT, IDC_VOLGROUP, true},
        {IDC_VOLLOCK, "Button", "Enable Volume Lock", CHILD | BS_AUTOCHECKBOX, WS_EX_TRANSPARENT,
         IDC_VOLGROUP, true},
        {IDC_VOLSLIDER, "msctls_trackbar32", "", CHILD | TBS_TOP | TBS_HORZ, 0, IDC_VOLGROUP, true},
        {IDC_MUTEGROUP, "Button", "Mute", CHILD | WS_CLIPSIBLINGS | BS_GROUPBOX, WS_EX_TRANSPARENT,
         IDC_TABS, false},
        {IDC_MUTELOCK, "Button", "Enable Mute Lock", CHILD | BS_AUTOCHECKBOX, WS_EX_TRANSPARENT,
         IDC_MUTEGROUP, true},
        {IDC_MUTED, "Button", "Device Muted:", CHILD | BS_LEFTTEXT | BS_AUTOCHECKBOX,
         WS_EX_TRANSPARENT, IDC_MUTEGROUP, true},
        {IDC_CREDITS, "Static", nullptr, CHILD, WS_EX_TRANSPARENT, IDC_TABS, true},
    };
    for (const Expected& c : controls) {
        SCOPED_TRACE("control " + std::to_string(c.id));
        HWND control = Control(c.id);
        ASSERT_NE(control, nullptr);
        // Window class names are not case-sensitive, and the system may report a different
        // spelling from the one used at creation.
        EXPECT_EQ(_stricmp(ClassName(control).c_str(), c.className), 0) << ClassName(control);
        if (c.text) {
            EXPECT_EQ(WindowText(control), c.text);
        }
        DWORD style = static_cast<DWORD>(GetWindowLongPtrA(control, GWL_STYLE));
        // With the visible bit masked out the rest must match exactly, so an additional style
        // fails as well as a missing one.
        EXPECT_EQ(style & ~WS_VISIBLE, c.style) << std::hex << style;
        EXPECT_EQ((style & WS_VISIBLE) != 0, c.visibleBit);
        EXPECT_EQ(static_cast<DWORD>(GetWindowLongPtrA(control, GWL_EXSTYLE)), c.exStyle);
        EXPECT_EQ(GetParent(control), c.parentId ? Control(c.parentId) : mainWindow);
        EXPECT_EQ(GetDlgCtrlID(control), c.id);
    }

    // Two lines joined by a bare line feed; the second is a credit.
    std::string credits = WindowText(Control(IDC_CREDITS));
    const std::string firstLine = KESTRUNE_PRODUCT " V" KESTRUNE_VERSION "\n";
    EXPECT_EQ(credits.compare(0, firstLine.size(), firstLine), 0) << credits;
    EXPECT_GT(credits.size(), firstLine.size());
    EXPECT_EQ(credits.find('\r'), std::string::npos);
    // Exactly one line feed, which together with the missing carriage return proves two lines.
    EXPECT_EQ(std::count(credits.begin(), credits.end(), '\n'), 1);

    HWND slider = Control(IDC_VOLSLIDER);
    EXPECT_EQ(SendMessageA(slider, TBM_GETRANGEMIN, 0, 0), 0);
    EXPECT_EQ(SendMessageA(slider, TBM_GETRANGEMAX, 0, 0), 100);
    // The slider runs from 0 to 100, and a page step moves it by 4.
    EXPECT_EQ(SendMessageA(slider, TBM_GETPAGESIZE, 0, 0), 4);

    // The tab control and both groups pass nested notifications on; each
    // keeps its previous procedure in its user data.
    for (int id : {IDC_TABS, IDC_VOLGROUP, IDC_MUTEGROUP}) {
        SCOPED_TRACE("control " + std::to_string(id));
        // GetWindowLongPtrA gives the plain address only when the procedure was set through the
        // ANSI functions. For a Unicode one it may return a conversion handle, and the comparison
        // would fail.
        EXPECT_EQ(GetWindowLongPtrA(Control(id), GWLP_WNDPROC),
                  reinterpret_cast<LONG_PTR>(ForwardToParentProc));
        // A zero here would leave ForwardToParentProc without a previous procedure to call.
        EXPECT_NE(GetWindowLongPtrA(Control(id), GWLP_USERDATA), 0);
    }
    EXPECT_EQ(GetWindowLongPtrA(mainWindow, GWLP_WNDPROC),
              reinterpret_cast<LONG_PTR>(MainWindowProc));
}

TEST_F(MainWindow, UsesThreeVerdanaFontsSizedFromTheScreenResolution) {
    struct Expected {
        int points;
        // The first user reports the font that all of them share.
        std::vector<int> users;
    };
    const Expected fonts[] = {
        {MAIN_POINTS, {3, 4, 5, 6, 7, 8, 9, 10, 11}},
        {SMALL_POINTS, {IDC_TABS, IDC_CREDITS}},
        {TINY_POINTS, {IDC_CLOSETAB}},
    };
    // Asks the control itself, so the result is the font handle it was last given, or null if it
    // reports none.
    auto fontOf = [](int id) {
        return reinterpret_cast<HFONT>(SendMessageA(Control(id), WM_GETFONT, 0, 0));
    };
    for (const Expected& f : fonts) {
        SCOPED_TRACE(std::to_string(f.points) + " points");
        HFONT shared = fontOf(f.users[0]);
        LOGFONTA font = {};
        // GetObjectA returns the number of bytes stored, so the comparison also catches a null or
        // deleted handle before the fields are read.
        ASSERT_EQ(GetObjectA(shared, sizeof font, &font), static_cast<int>(sizeof font));
        EXPECT_STREQ(font.lfFaceName, "Verdana");
        EXPECT_EQ(font.lfHeight, PixelHeight(f.points));
        EXPECT_EQ(font.lfWidth, 0);
        EXPECT_EQ(font.lfEscapement, 0);
        EXPECT_EQ(font.lfOrientation, 0);
        EXPECT_EQ(font.lfWeight, FW_NORMAL);
        EXPECT_FALSE(font.lfItalic);
        EXPECT_FALSE(font.lfUnderline);
        EXPECT_FALSE(font.lfStrikeOut);
        EXPECT_EQ(font.lfCharSet, DEFAULT_CHARSET);
        EXPECT_EQ(font.lfOutPrecision, OUT_DEFAULT_PRECIS);
        EXPECT_EQ(font.lfClipPrecision, CLIP_DEFAULT_PRECIS);
        EXPECT_EQ(font.lfQuality, DEFAULT_QUALITY);
        EXPECT_EQ(font.lfPitchAndFamily, 0);
        for (int id : f.users) {
            // The trackbar keeps no font of its own to answer with.
            if (id == IDC_VOLSLIDER && SendMessageA(Control(id), WM_GETFONT, 0, 0) == 0)
                continue;
            // Compares handles, not descriptions: two equal fonts created separately would fail.
            EXPECT_EQ(fontOf(id), shared) << "control " << id;
        }
    }
}

TEST_F(MainWindow, OpensWithAFixedHeightAndAFullWidthClientAreaCentred) {
    RECT outer = OuterRect(mainWindow);
    RECT client = ClientRect(mainWindow);
    RECT desktop = ClientRect(GetDesktopWindow());
    EXPECT_EQ(Height(outer), FIXED_HEIGHT);
    EXPECT_EQ(Width(client), CLIENT_WIDTH);

    // The centring used the size asked for before the height limit cut it:
    // the 233 pixels the window had at creation, grown by the frame.
    int frameWidth = Width(outer) - Width(client);
    // The frame is measured instead of assumed, as its size depends on the system's theme and
    // scaling. The client height taken here is the one left after the height limit.
    int frameHeight = Height(outer) - Height(client);
    EXPECT_EQ(outer.left, (Width(desktop) - (CLIENT_WIDTH + frameWidth)) / 2);
    // With a frame of 16 by 39 on a 1920 by 1080 desktop, the asked size is 416 by 272, so left is
    // 752 and top is 404. Centring the final height of 233 would give a top of 423 instead.
    EXPECT_EQ(outer.top, (Height(desktop) - (FIXED_HEIGHT + frameHeight)) / 2);
}

TEST_F(MainWindow, KeepsItsHeightAndStopsShrinkingAt330) {
    struct Case {
        int width, height;
        int expectedWidth;
    };
    // Covers widths well above the limit, widths below it that are raised to 330, and 331 just
    // above it that must stay. The heights lie above, below and at 233, and all end at 233.
    const Case cases[] = {{600, 500, 600},
                          {500, 100, 500},
                          {200, 233, MIN_WIDTH},
                          {100, 50, MIN_WIDTH},
                          {331, 900, 331}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        // The size limits apply here because default handling of the position change asks the
        // window for its WM_GETMINMAXINFO values. SWP_NOMOVE makes the two zeros before the size
        // irrelevant.
        SetWindowPos(mainWindow, nullptr, 0, 0, c.width, c.height, SWP_NOMOVE | SWP_NOZORDER);
        RECT outer = OuterRect(mainWindow);
        EXPECT_EQ(Width(outer), c.expectedWidth);
        EXPECT_EQ(Height(outer), FIXED_HEIGHT);
    }

    // The limits as the window states them; the rest stays as the system
    // filled it in.
    MINMAXINFO info = {};
    // Every field starts with a different value that the window would not set itself, so a field
    // it overwrites, or one it fails to set, shows up.
    info.ptMaxSize = {1111, 2222};
    info.ptMaxPosition = {-3, -4};
    info.ptMinTrackSize = {5, 6};
    info.ptMaxTrackSize = {3333, 4444};
    SendMessageA(mainWindow, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(info.ptMinTrackSize.x, MIN_WIDTH);
    EXPECT_EQ(info.ptMinTrackSize.y, FIXED_HEIGHT);
    EXPECT_EQ(info.ptMaxTrackSize.x, 3333);
    EXPECT_EQ(info.ptMaxTrackSize.y, FIXED_HEIGHT);
    EXPECT_EQ(info.ptMaxSize.x, 1111);
    EXPECT_EQ(info.ptMaxSize.y, 2222);
    EXPECT_EQ(info.ptMaxPosition.x, -3);
    EXPECT_EQ(info.ptMaxPosition.y, -4);
}

TEST_F(MainWindow, LaysTheControlsOutForA400By200ClientArea) {
    // The size comes with the message while the real window keeps its own, so the layout has to
    // use the figures in lParam and not ask for the client area.
    SendMessageA(mainWindow, WM_SIZE, SIZE_RESTORED, MAKELPARAM(400, 200));

    struct Expected {
        int id;
        int x, y, width, height; // in the parent's client area
    };
    // Many values are the given size less a constant, as the layout for 0 by 0 further down shows:
    // the volume lock starts at 400 - 180 = 220, the slider is 400 - 35 = 365 wide, and the
    // credits start at 200 - 35 = 165.
    const Expected placements[] = {
        {IDC_TABS, 0, 0, 400, 200},      {IDC_WELCOME, 10, 30, 380, 160},
        {IDC_VOLGROUP, 10, 25, 380, 80}, {IDC_VOLLABEL, 10, 20, 50, 20},
        {IDC_VOLVALUE, 70, 20, 30, 20},  {IDC_VOLLOCK, 220, 20, 150, 20},
        {IDC_VOLSLIDER, 5, 40, 365, 40}, {IDC_MUTEGROUP, 10, 110, 380, 46},
        {IDC_MUTELOCK, 10, 20, 140, 20}, {IDC_MUTED, 250, 20, 120, 20},
        {IDC_CREDITS, 10, 165, 190, 30}, {IDC_UNDONE, 205, 165, 185, 30},
    };
    for (const Expected& p : placements) {
        SCOPED_TRACE("control " + std::to_string(p.id));
        RECT rect = RectInParent(Control(p.id));
        EXPECT_EQ(rect.left, p.x);
        EXPECT_EQ(rect.top, p.y);
        EXPECT_EQ(Width(rect), p.width);
        EXPECT_EQ(Height(rect), p.height);
    }
    // The close button is placed by the tab drawing only.
    RECT closeButton = RectInParent(Control(IDC_CLOSETAB));
    // Only the size is checked, which this message must leave at the 14 by 14 of its creation.
    EXPECT_EQ(Width(closeButton), 14);
    EXPECT_EQ(Height(closeButton), 14);
}

// The layout of an empty client area: the calls in table order with their
// flags, and the computed sizes, negative ones included.
TEST_F(MainWindow, LayoutIsAppliedInOrderAndUnclampedForAnEmptyClientArea) {
    // Control 2, the close button, is left out because the layout does not place it. The other 13
    // match the 13 rows of the table below.
    std::vector<HWND> laidOut;
    for (int id : {1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14})
        laidOut.push_back(Control(id));
    SentMessageRecorder recorder(laidOut);
    ASSERT_TRUE(recorder.Installed());

    // The whole layout runs inside this call, so the record is complete when it returns.
    SendMessageA(mainWindow, WM_SIZE, SIZE_RESTORED, MAKELPARAM(0, 0));

    struct Expected {
        int id;
        int x, y, width, height;
        // False where the control is only resized; its position is then not compared with the
        // message.
        bool move;
    };
    // w = cx - 20 = -20
    const Expected calls[] = {
        {IDC_TABS, 0, 0, 0, 0, false},          {IDC_WELCOME, 10, 30, -20, -40, false},
        {IDC_VOLGROUP, 10, 25, -20, -20, true}, {IDC_VOLLABEL, 10, 20, 50, 20, true},
        {IDC_VOLVALUE, 70, 20, 30, 20, true},   {IDC_VOLLOCK, -180, 20, 150, 20, true},
        {IDC_VOLSLIDER, 5, 40, -35, 40, true},  {IDC_MUTEGROUP, 10, 10, -20, -20, true},
        {IDC_MUTELOCK, 10, 20, 140, 20, true},  {IDC_MUTED, -150, 20, 120, 20, true},
        {IDC_CREDITS, 10, -35, 190, 30, true},  {IDC_NOTCONNECTED, 205, -35, -215, 30, true},
        {IDC_UNDONE, 205, -35, -215, 30, true},
    };
    // Reads the shared record directly instead of through To, because the order across different
    // controls is what counts here.
    std::vector<WINDOWPOS> positions;
    for (const SentMessage& sent : sentMessages)
        if (sent.message == WM_WINDOWPOSCHANGING)
            positions.push_back(sent.position);
    // Stops the test on a different count, since the loop below uses one index for both lists.
    ASSERT_EQ(positions.size(), std::size(calls));
    for (size_t i = 0; i < positions.size(); ++i) {
        const Expected& c = calls[i];
        const WINDOWPOS& pos = positions[i];
        SCOPED_TRACE("control " + std::to_string(c.id));
        EXPECT_EQ(pos.hwnd, Control(c.id));
        EXPECT_EQ(pos.flags & SWP_NOZORDER, static_cast<UINT>(SWP_NOZORDER));
        // SWP_NOMOVE has to be absent exactly for the rows that move. Where it is set, the x and y
        // of the record carry no meaning.
        EXPECT_EQ((pos.flags & SWP_NOMOVE) == 0, c.move);
        if (c.move) {
            EXPECT_EQ(pos.x, c.x);
            EXPECT_EQ(pos.y, c.y);
        }
        // The system turns a negative size into 0 before anyone sees it.
        EXPECT_EQ(pos.cx, std::max(c.width, 0));
        EXPECT_EQ(pos.cy, std::max(c.height, 0));
    }

    // What the window hands to the system, before that.
    ControlPlacement computed[LAYOUT_COUNT];
    ComputeLayout(0, 0, computed);
    ASSERT_EQ(static_cast<size_t>(LAYOUT_COUNT), std::size(calls));
    for (int i = 0; i < LAYOUT_COUNT; ++i) {
        const Expected& c = calls[i];
        SCOPED_TRACE("control " + std::to_string(c.id));
        EXPECT_EQ(computed[i].id, c.id);
        EXPECT_EQ(computed[i].x, c.x);
        EXPECT_EQ(computed[i].y, c.y);
        EXPECT_EQ(computed[i].width, c.width);
        EXPECT_EQ(computed[i].height, c.height);
    }
}

TEST_F(MainWindow, NestedNotificationsReachTheWindowOnceAndUnchanged) {
    struct Case {
        int id;       // the control that notifies
        int parentId; // its group
    };
    const Case cases[] = {
        {IDC_VOLLOCK, IDC_VOLGROUP}, {IDC_MUTELOCK, IDC_MUTEGROUP}, {IDC_MUTED, IDC_MUTEGROUP}};
    for (const Case& c : cases) {
        SCOPED_TRACE("control " + std::to_string(c.id));
        // A new recorder in each pass starts with an empty record, so the counts of one belong to
        // one click.
        SentMessageRecorder recorder({mainWindow, Control(IDC_TABS), Control(c.parentId)});
        ASSERT_TRUE(recorder.Installed());

        // Makes the button act as if clicked, so it sends WM_COMMAND to its parent group. From
        // there the message has to climb through the tab control to the main window.
        SendMessageA(Control(c.id), BM_CLICK, 0, 0);

        std::vector<SentMessage> atGroup = recorder.To(Control(c.parentId), WM_COMMAND);
        ASSERT_EQ(atGroup.size(), 1u);
        EXPECT_EQ(atGroup[0].wParam, MAKEWPARAM(c.id, BN_CLICKED));
        EXPECT_EQ(atGroup[0].lParam, reinterpret_cast<LPARAM>(Control(c.id)));
        // One message at each hop shows that it was neither lost nor forwarded twice, and the
        // equal parameters show that the main window still sees the original control and not the
        // one that passed it on.
        for (HWND hop : {Control(IDC_TABS), mainWindow}) {
            std::vector<SentMessage> seen = recorder.To(hop, WM_COMMAND);
            ASSERT_EQ(seen.size(), 1u) << (hop == mainWindow ? "main window" : "tab control");
            EXPECT_EQ(seen[0].wParam, atGroup[0].wParam);
            EXPECT_EQ(seen[0].lParam, atGroup[0].lParam);
        }
    }

    // The slider, worked from the keyboard: a line step, then the end of the
    // action when the key goes up.
    HWND slider = Control(IDC_VOLSLIDER);
    SentMessageRecorder recorder({mainWindow, Control(IDC_VOLGROUP)});
    ASSERT_TRUE(recorder.Installed());
    SendMessageA(slider, WM_KEYDOWN, VK_RIGHT, 1);
    // Bits 30 and 31 are set, as for a real key release: the key was down before and is now going
    // up. The low word is the repeat count of 1.
    SendMessageA(slider, WM_KEYUP, VK_RIGHT, 0xC0000001);

    std::vector<SentMessage> atGroup = recorder.To(Control(IDC_VOLGROUP), WM_HSCROLL);
    std::vector<SentMessage> atWindow = recorder.To(mainWindow, WM_HSCROLL);
    // One key press gives two messages, the step and then the end of the action.
    ASSERT_EQ(atGroup.size(), 2u);
    EXPECT_EQ(LOWORD(atGroup[0].wParam), TB_LINEDOWN);
    EXPECT_EQ(LOWORD(atGroup[1].wParam), TB_ENDTRACK);
    ASSERT_EQ(atWindow.size(), atGroup.size());
    for (size_t i = 0; i < atWindow.size(); ++i) {
        EXPECT_EQ(atWindow[i].wParam, atGroup[i].wParam);
        // The main window has to see the slider as the sender, not the group through which the
        // message came.
        EXPECT_EQ(atWindow[i].lParam, reinterpret_cast<LPARAM>(slider));
    }
}

TEST_F(MainWindow, HandledMessagesGoOnToDefaultProcessingExceptTheListedOnes) {
    // The device index travels in lParam, so this adds the lock for device 0. It must be in place
    // before the cases below, which use its mixer and rely on its tab existing.
    PostMessageA(mainWindow, WM_ADDLOCK, 0, 0);
    RunLoopFor(SETTLE_MS);
    ASSERT_NE(DeviceLockTable[0].mixer, nullptr);
    // The sum is larger than either number, so it names neither of the lock's controls: numbers 3
    // and 4 would give 14.
    DWORD otherControl = DeviceLockTable[0].volumeControlId + DeviceLockTable[0].muteControlId + 7;
    HWND slider = Control(IDC_VOLSLIDER);
    // One case passes its address, so it has to outlive the loop.
    MINMAXINFO info = {};

    struct Case {
        const char* what;
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        // Whether the default procedure must see the message; where it must not, the answer has to
        // be 0 as well.
        bool passedOn;
    };
    const Case cases[] = {
        {"WM_SIZE", WM_SIZE, SIZE_RESTORED, MAKELPARAM(400, 200), true},
        {"WM_GETMINMAXINFO", WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info), true},
        {"check box click", WM_COMMAND, MAKEWPARAM(IDC_VOLLOCK, BN_CLICKED),
         reinterpret_cast<LPARAM>(Control(IDC_VOLLOCK)), true},
        {"unknown menu command", WM_COMMAND, 99, 0, true},
        {"slider line step", WM_HSCROLL, TB_LINEDOWN, reinterpret_cast<LPARAM>(slider), true},
        {"slider end of action", WM_HSCROLL, TB_ENDTRACK, reinterpret_cast<LPARAM>(slider), false},
        {"change on a lock's mixer", MM_MIXM_CONTROL_CHANGE,
         reinterpret_cast<WPARAM>(DeviceLockTable[0].mixer), static_cast<LPARAM>(otherControl),
         true},
        {"change on an unknown mixer", MM_MIXM_CONTROL_CHANGE, 0x5A5A, 3, false},
        {"lock for a device with a tab", WM_ADDLOCK, 0, 0, false},
        {"unhandled message", WM_USER + 50, 1, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Installed anew for each case, so calls caused by earlier messages are not counted.
        DefWindowProcSpy spy;
        ASSERT_TRUE(spy.Installed());
        LRESULT result = SendMessageA(mainWindow, c.message, c.wParam, c.lParam);
        // A message that goes on has to do so exactly once, with its parameters unchanged.
        EXPECT_EQ(DefCallsFor(spy, mainWindow, c.message, c.wParam, c.lParam), c.passedOn ? 1 : 0);
        if (!c.passedOn) {
            EXPECT_EQ(result, 0);
        }
    }

    // Minimising is answered without default processing too (the window
    // goes to the tray instead).
    {
        DefWindowProcSpy spy;
        ASSERT_TRUE(spy.Installed());
        EXPECT_EQ(SendMessageA(mainWindow, WM_SYSCOMMAND, SC_MINIMIZE, 0), 0);
        EXPECT_EQ(DefCallsFor(spy, mainWindow, WM_SYSCOMMAND, SC_MINIMIZE, 0), 0);
    }
    // Brings the window back into view before the fixture closes it.
    ShowWindow(mainWindow, SW_SHOWNORMAL);
}

// No window of this fixture exists before the test: the spy watches the
// window's creation and destruction.
class MainWindowLifetime : public ::testing::Test {
  protected:
    // Adds a device but does not start the window, so each test chooses what is watching when it
    // is created.
    void SetUp() override {
        SimReset();
        SimAddDevice("Desk Microphone");
    }
    void TearDown() override {
        if (mainWindow && IsWindow(mainWindow)) {
            EXPECT_TRUE(CloseMainWindow());
        }
    }
};

TEST_F(MainWindowLifetime, CreationAndDestructionAreAnsweredWithoutDefaultProcessing) {
    // Has to exist before the window starts, or a WM_CREATE passed on to the default procedure
    // would be missed.
    DefWindowProcSpy spy;
    ASSERT_TRUE(spy.Installed());
    ASSERT_NE(StartMainWindow(), nullptr);
    // Kept aside because the calls are still matched against this handle after the window has
    // gone; from then on it serves only as a value to compare.
    HWND window = mainWindow;
    ASSERT_TRUE(CloseMainWindow());
    EXPECT_FALSE(IsWindow(window));

    auto callsOn = [&](UINT message) {
        int count = 0;
        for (const DefWindowProcSpy::Call& call : spy.CallsFor(message))
            count += call.window == window;
        return count;
    };
    EXPECT_EQ(callsOn(WM_CREATE), 0);
    EXPECT_EQ(callsOn(WM_DESTROY), 0);
    // The spy saw the window's other messages going on.
    EXPECT_GE(callsOn(WM_SIZE), 1);
    // Default processing of WM_CLOSE is what destroys the window, so this message has to go on
    // even though WM_DESTROY must not.
    EXPECT_GE(callsOn(WM_CLOSE), 1);
}

namespace {

// A child window as it was asked to be created, and whether the tab control
// already passed nested notifications on at that moment.
struct CreatedChild {
    HWND window;
    HWND parent;
    // For a child window the menu argument of its creation carries the control number.
    int id;
    int x, y, width, height;
    bool tabsForwarding;
};
std::vector<CreatedChild> createdChildren;

// Called while a window is being created, before it receives its first creation messages, so the
// arguments are still those asked for, before the layout or a size limit changes them.
LRESULT CALLBACK RecordCreatedChild(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_CREATEWND) {
        const CREATESTRUCTA* cs = reinterpret_cast<const CBT_CREATEWNDA*>(lParam)->lpcs;
        // Keeps top-level windows out; their menu argument is a real menu and would not make a
        // control number.
        if (cs->style & WS_CHILD) {
            HWND tabs = Control(IDC_TABS);
            // There may be no tab control yet, as when it is being created itself; that counts as
            // not forwarding.
            bool forwarding = tabs && IsWindow(tabs) &&
                              GetWindowLongPtrA(tabs, GWLP_WNDPROC) ==
                                  reinterpret_cast<LONG_PTR>(ForwardToParentProc);
            createdChildren.push_back({reinterpret_cast<HWND>(wParam), cs->hwndParent,
                                       static_cast<int>(reinterpret_cast<INT_PTR>(cs->hMenu)),
                                       cs->x, cs->y, cs->cx, cs->cy, forwarding});
        }
    }
    // The result matters here: a non-zero value from this kind of hook would stop the window from
    // being created.
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

} // namespace

TEST_F(MainWindowLifetime, CreatesTheControlsInOrderAndForwardsBeforeTheCreditLabel) {
    createdChildren.clear();
    HHOOK hook = SetWindowsHookExA(WH_CBT, RecordCreatedChild, nullptr, GetCurrentThreadId());
    ASSERT_NE(hook, nullptr);
    HWND window = StartMainWindow();
    // Removed before the result is checked, so that a failed start does not leave the hook behind
    // for later tests.
    UnhookWindowsHookEx(hook);
    ASSERT_NE(window, nullptr);

    // The controls' own children (the trackbar's, for instance) are not ours.
    std::vector<CreatedChild> ours;
    for (const CreatedChild& child : createdChildren)
        for (int id = IDC_TABS; id <= IDC_CREDITS; ++id)
            if (child.window == Control(id))
                ours.push_back(child);
    ASSERT_EQ(ours.size(), 12u);

    // The tab control starts at the outer size asked for the window, before
    // the height limit cut it.
    RECT outer = OuterRect(mainWindow);
    RECT client = ClientRect(mainWindow);
    // Adds the frame to the wanted client size: with a frame of 16 by 39 this gives 416 by 272,
    // although the window itself ends up 233 high.
    int askedWidth = CLIENT_WIDTH + Width(outer) - Width(client);
    int askedHeight = FIXED_HEIGHT + Height(outer) - Height(client);
    struct Expected {
        int x, y, width, height;
    };
    // The sizes given at creation, in control order. They differ from the layout tables above
    // because WM_SIZE places most of these controls again later.
    const Expected geometry[] = {
        {0, 0, askedWidth, askedHeight},
        {0, 0, 14, 14},
        {10, 30, 170, 20},
        {5, 5, 390, 255},
        {19, 110, 170, 20},
        {195, 110, 30, 20},
        {19, 180, 160, 20},
        {10, 130, 380, 30},
        {5, 5, 390, 255},
        {19, 180, 160, 20},
        {19, 180, 130, 20},
        {215, 225, 173, 30},
    };
    for (int i = 0; i < 12; ++i) {
        const CreatedChild& child = ours[i];
        const Expected& g = geometry[i];
        SCOPED_TRACE("creation " + std::to_string(i + 1));
        // The numbers start at 1, so creation order and number have to agree.
        EXPECT_EQ(child.id, i + 1) << "out of order";
        // The parent asked for must still be the parent now, so no control was moved to another
        // one afterwards.
        EXPECT_EQ(child.parent, GetParent(child.window));
        EXPECT_EQ(child.x, g.x);
        EXPECT_EQ(child.y, g.y);
        EXPECT_EQ(child.width, g.width);
        EXPECT_EQ(child.height, g.height);
        // Control 12 is the last one made, so the tab control's procedure has to be replaced
        // between the creations of controls 11 and 12.
        EXPECT_EQ(child.tabsForwarding, child.id == IDC_CREDITS);
    }
}

namespace {

const DWORD DELAY_VOLUME_ID = 3;
const DWORD DELAY_MUTE_ID = 4;
// The held level, in the mixer's own units. Both levels used by the other program differ from it,
// so every round has something to write back.
const LONG SEVENTY_PERCENT = 45943;
const int DELAY_ROUNDS = 300;
const int ROUND_TIMEOUT_MS = 15000;

} // namespace

// A measurement, not a check: how long after another program's volume change
// the held volume is written back, from the mixer's own timestamps, while the
// main loop runs as it does in the program. Run it by hand with
// --gtest_also_run_disabled_tests.
TEST(WriteBackDelay, DISABLED_MeasureOverHundredsOfOutsideChanges) {
    SimReset();
    SimAddDevice("Desk Microphone");
    // Set before the window starts, so start-up already finds the device with these control
    // numbers.
    SimSetControlIds(0, DELAY_VOLUME_ID, DELAY_MUTE_ID);
    ASSERT_NE(StartMainWindow(), nullptr);
    // The lock's settings have to be in the table before the message that activates it is handled.
    DeviceLockTable[0].flags = LOCK_VOLUME;
    DeviceLockTable[0].lockedVolume = SEVENTY_PERCENT;
    PostMessageA(mainWindow, WM_ADDLOCK, 0, 0);
    RunLoopFor(SETTLE_MS);
    ASSERT_NE(DeviceLockTable[0].mixer, nullptr);

    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    std::vector<double> delaysMs;
    int missed = 0;
    for (int round = 0; round < DELAY_ROUNDS; ++round) {
        // Alternates between 60000 on even rounds and 20000 on odd ones, one on each side of the
        // held level.
        const DWORD level = round % 2 ? 20000 : 60000;
        // Taken before the tool starts, so the search covers its change but none from earlier
        // rounds.
        unsigned long long before = SimLogEnd();
        DWORD otherId = 0;
        HANDLE other = StartMixerTool("set 0 volume " + std::to_string(level), &otherId);
        ASSERT_NE(other, nullptr);
        long long changedAt = 0, restoredAt = 0;
        RunLoopUntil(
            [&] {
                // Starts again from the same place on each check, so the change and the write-back
                // are found even if they were logged between two checks.
                unsigned long long sequence = before;
                SimEvent event;
                while (SimLogNext(&sequence, &event)) {
                    if (event.call != SIM_CALL_SET_CONTROL_DETAILS)
                        continue;
                    // The process number separates the tool's change from this program's answer. A
                    // write of the held level counts only once the change has been found, so an
                    // earlier one can't be taken for the answer.
                    if (event.processId == otherId && event.value == level)
                        changedAt = event.time;
                    else if (changedAt && event.processId == GetCurrentProcessId() &&
                             event.value == static_cast<DWORD>(SEVENTY_PERCENT))
                        restoredAt = event.time;
                }
                // Also waits for the tool to end, so that it does not run on into the next round.
                return restoredAt != 0 && WaitForSingleObject(other, 0) == WAIT_OBJECT_0;
            },
            ROUND_TIMEOUT_MS);
        // Reached with the tool still running only after the time limit; it is ended so that it
        // can't change the level during a later round.
        if (WaitForSingleObject(other, 0) != WAIT_OBJECT_0)
            TerminateProcess(other, 1);
        CloseHandle(other);
        // Converts counter ticks to milliseconds: 5000 ticks at 10,000,000 a second are 0.5 ms. A
        // round without a write-back adds no delay but counts as missed.
        if (restoredAt)
            delaysMs.push_back(1000.0 * static_cast<double>(restoredAt - changedAt) /
                               static_cast<double>(frequency.QuadPart));
        else
            ++missed;
    }
    // Does not end the test, so the figures of the successful rounds are still printed.
    EXPECT_EQ(missed, 0) << "changes that were not written back";
    ASSERT_FALSE(delaysMs.empty());
    std::sort(delaysMs.begin(), delaysMs.end());
    // Returns the value at a share of the sorted list: 0.9 of 300 gives index 270. The minimum
    // keeps a share of 1 on the last entry instead of one past it.
    auto at = [&](double share) {
        return delaysMs[std::min(
            delaysMs.size() - 1,
            static_cast<size_t>(share * static_cast<double>(delaysMs.size())))];
    };
    // The median is the mean of the two middle values, indices 149 and 150 for 300 delays; for an
    // odd count both indices are the same.
    printf("write-back delay over %u changes: min %.3f ms, median %.3f ms, p90 %.3f ms, "
           "max %.3f ms\n",
           static_cast<unsigned>(delaysMs.size()), delaysMs.front(),
           (delaysMs[(delaysMs.size() - 1) / 2] + delaysMs[delaysMs.size() / 2]) / 2, at(0.9),
           delaysMs.back());
    fflush(stdout);
    EXPECT_TRUE(CloseMainWindow());
}
