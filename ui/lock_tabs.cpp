#include "ui/lock_tabs.h"

#include <commctrl.h>

#include "core/scope_guards.h"
#include "mixer/device_mixer.h"
#include "mixer/lock_enforcement.h"
#include "ui/controls.h"
#include "ui/lock_page.h"
#include "ui/new_lock_dialog.h"

namespace {

const char WELCOME_TAB_TEXT[] = "[ Welcome ]";
const char PLUS_TAB_TEXT[] = "+";
// Item parameter of the welcome tab and the "+" tab.
const LPARAM NO_DEVICE = -1;

// Tab texts are device names: at most 31 characters and the terminator.
const int TAB_TEXT_SIZE = 32;
// On the selected lock tab the text leaves room for the close button.
const int TEXT_INSET_LEFT = 3;
const int TEXT_INSET_RIGHT = 20;
const int CLOSE_BUTTON_FROM_RIGHT = 18;
const int CLOSE_BUTTON_FROM_TOP = 4;

// One record serves every tab call but the drawing's text read; each call
// sets its mask and the fields it reads or writes first, so that nothing
// carries over from an earlier call.
TCITEMA tabItem = {};

struct {
    // The selection when a change began; "+" selects it again.
    int previousTab;
} lockTabs = {};

HWND Tabs() {
    return controlWindows[IDC_TABS];
}

int TabCount() {
    return static_cast<int>(SendMessageA(Tabs(), TCM_GETITEMCOUNT, 0, 0));
}

int SelectedTab() {
    return static_cast<int>(SendMessageA(Tabs(), TCM_GETCURSEL, 0, 0));
}

void SelectTab(int index) {
    SendMessageA(Tabs(), TCM_SETCURSEL, index, 0);
}

// A failed read (no such tab, no tab control) gives -1: no lock tab.
LPARAM TabDevice(int index) {
    tabItem.mask = TCIF_PARAM;
    tabItem.lParam = NO_DEVICE;
    SendMessageA(Tabs(), TCM_GETITEMA, index, reinterpret_cast<LPARAM>(&tabItem));
    return tabItem.lParam;
}

void InsertTab(int index, const char* text, LPARAM device) {
    tabItem.mask = TCIF_TEXT | TCIF_PARAM;
    tabItem.lParam = device;
    // The tab control copies the text.
    tabItem.pszText = const_cast<char*>(text);
    SendMessageA(Tabs(), TCM_INSERTITEMA, index, reinterpret_cast<LPARAM>(&tabItem));
}

void RepaintTabs() {
    InvalidateRect(Tabs(), nullptr, TRUE);
}

// A flat button-face box, the same for selected and unselected tabs.
void FillTab(HDC dc, const RECT& rect) {
    GdiObject<HPEN> pen(CreatePen(PS_SOLID, 0, GetSysColor(COLOR_BTNFACE)));
    SelectedObject brush(dc, GetSysColorBrush(COLOR_BTNFACE));
    SelectedObject outline(dc, pen);
    Rectangle(dc, rect.left, rect.top, rect.right, rect.bottom);
}

// Whether a child of the main window has its top left corner at place.
bool IsAt(HWND child, POINT place) {
    RECT rect;
    GetWindowRect(child, &rect);
    MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&rect), 2);
    return rect.left == place.x && rect.top == place.y;
}

// Whether a tab lies wholly in the strip's view: neither scrolled out to the
// left nor cut by the scroll arrows or the right edge.
bool InStripView(const RECT& tab) {
    RECT view;
    GetClientRect(Tabs(), &view);
    HWND arrows = FindWindowExA(Tabs(), nullptr, UPDOWN_CLASSA, nullptr);
    if (arrows && IsWindowVisible(arrows)) {
        RECT arrowsRect;
        GetWindowRect(arrows, &arrowsRect);
        MapWindowPoints(nullptr, Tabs(), reinterpret_cast<POINT*>(&arrowsRect), 2);
        view.right = arrowsRect.left;
    }
    return tab.left >= view.left && tab.right <= view.right;
}

bool SelectedLockTabInView(int selected) {
    if (TabDevice(selected) < 0)
        return false;
    RECT tab;
    return SendMessageA(Tabs(), TCM_GETITEMRECT, selected, reinterpret_cast<LPARAM>(&tab)) &&
           InStripView(tab);
}

} // namespace

int SelectedDeviceIndex() {
    return static_cast<int>(TabDevice(SelectedTab()));
}

DeviceLock* SelectedLock() {
    int device = SelectedDeviceIndex();
    return IsDeviceIndex(device) ? &DeviceLockTable[device] : nullptr;
}

void ShowSelectedLockPage() {
    DeviceLock* shown = SelectedLock();
    if (shown)
        ShowLockPage(*shown);
}

void ShowSelectedHeldMute() {
    DeviceLock* shown = SelectedLock();
    if (shown && (shown->flags & (LOCK_ACTIVE | LOCK_MUTE)) == (LOCK_ACTIVE | LOCK_MUTE))
        ShowPageMuted(static_cast<unsigned long>(shown->lockedMute));
}

int LockTabDevices(int* devices, int capacity) {
    int count = TabCount();
    int found = 0;
    for (int i = 0; i < count && found < capacity; ++i) {
        LPARAM device = TabDevice(i);
        if (IsDeviceIndex(device))
            devices[found++] = static_cast<int>(device);
    }
    return found;
}

void InsertInitialTabs() {
    InsertTab(0, WELCOME_TAB_TEXT, NO_DEVICE);
    InsertTab(1, PLUS_TAB_TEXT, NO_DEVICE);
}

bool AddLockTab(LPARAM device) {
    // A forged index would reach past the table. A device that is not
    // connected gets a tab only for a lock that already waits for it (one
    // read from the file): a pick made just before it went is dropped.
    if (!IsDeviceIndex(device))
        return false;
    if (!IsConnected(DeviceLockTable[device]) && !(DeviceLockTable[device].flags & LOCK_ACTIVE))
        return false;

    int count = TabCount();
    if (count == 2 && TabDevice(0) == NO_DEVICE) {
        SendMessageA(Tabs(), TCM_DELETEITEM, 0, 0);
        --count;
    }
    for (int i = 0; i < count; ++i)
        if (TabDevice(i) == device)
            return false;

    DeviceLock& lock = DeviceLockTable[device];
    InsertTab(count - 1, lock.deviceName, device);
    SelectTab(count - 1);
    RepaintTabs();

    ActivateLock(static_cast<int>(device));
    ShowLockPage(lock);
    return true;
}

void CloseLockTab() {
    int selected = SelectedTab();
    int device = SelectedDeviceIndex();
    // The button is only shown on a lock tab, but a posted click can come
    // at any time.
    if (!IsDeviceIndex(device))
        return;
    SendMessageA(Tabs(), TCM_DELETEITEM, selected, 0);

    DeactivateLock(device);

    bool welcome = TabCount() == 1;
    if (welcome) {
        InsertTab(0, WELCOME_TAB_TEXT, NO_DEVICE);
        ShowWelcomePage();
    }
    if (selected > 0)
        --selected;
    SelectTab(selected);
    if (!welcome)
        ShowSelectedLockPage();
    RepaintTabs();
}

void OnTabSelChanging() {
    lockTabs.previousTab = SelectedTab();
}

void OnTabSelChange() {
    int count = TabCount();
    int selected = SelectedTab();
    if (selected == count - 1) {
        // "+" is a button, never a page: open the picker and go back.
        ShowNewLockDialog();
        SelectTab(lockTabs.previousTab);
        RepaintTabs();
        return;
    }
    LPARAM device = TabDevice(selected);
    if (IsDeviceIndex(device))
        ShowLockPage(DeviceLockTable[device]);
}

void DrawTab(const DRAWITEMSTRUCT& item) {
    if (item.itemAction != ODA_DRAWENTIRE && item.itemAction != ODA_SELECT)
        return;
    int selected = SelectedTab();
    FillTab(item.hDC, item.rcItem);

    // A record of its own: its text pointer must not outlive the buffer.
    char text[TAB_TEXT_SIZE] = "";
    TCITEMA drawn = {};
    drawn.mask = TCIF_TEXT | TCIF_PARAM;
    drawn.pszText = text;
    drawn.cchTextMax = TAB_TEXT_SIZE;
    SendMessageA(Tabs(), TCM_GETITEMA, item.itemID, reinterpret_cast<LPARAM>(&drawn));
    LPARAM device = drawn.lParam;

    // The selected tab is drawn last, so it has the final say on the button.
    // The button is only moved, shown or hidden when that changes something:
    // hiding and showing it again in every repaint exposes the strip below
    // it, which then repaints for ever. A selected tab scrolled out of view
    // is not drawn at all: then the tabs in view hide the button.
    RECT textRect = item.rcItem;
    HWND closeButton = controlWindows[IDC_CLOSETAB];
    bool isSelected = static_cast<int>(item.itemID) == selected;
    bool isLockTab = device >= 0;
    if (isSelected && isLockTab) {
        textRect.left += TEXT_INSET_LEFT;
        textRect.right -= TEXT_INSET_RIGHT;
    }
    if (isSelected && isLockTab && InStripView(item.rcItem)) {
        // The tab control sits at the main window's client origin, so its
        // coordinates serve the button unchanged.
        POINT place = {item.rcItem.right - CLOSE_BUTTON_FROM_RIGHT,
                       item.rcItem.top + CLOSE_BUTTON_FROM_TOP};
        if (!IsWindowVisible(closeButton) || !IsAt(closeButton, place))
            SetWindowPos(closeButton, HWND_TOP, place.x, place.y, 0, 0,
                         SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    } else if ((isSelected || !SelectedLockTabInView(selected)) && IsWindowVisible(closeButton)) {
        ShowWindow(closeButton, SW_HIDE);
    }
    // A lock waiting for its device (not connected, or not open yet) has its
    // name greyed out.
    bool waiting = IsDeviceIndex(device) && !HasOpenMixer(DeviceLockTable[device]);
    COLORREF textColor = waiting ? SetTextColor(item.hDC, GetSysColor(COLOR_GRAYTEXT)) : 0;
    DrawTextA(item.hDC, text, -1, &textRect,
              DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    if (waiting)
        SetTextColor(item.hDC, textColor);
}

void RepaintLockTabs() {
    RepaintTabs();
}

void DrawCloseButton(const DRAWITEMSTRUCT& item) {
    HDC dc = item.hDC;
    GdiObject<HPEN> pen(CreatePen(PS_SOLID, 0, GetSysColor(COLOR_WINDOWFRAME)));
    SelectedObject brush(dc, GetSysColorBrush(COLOR_BTNFACE));
    SelectedObject outline(dc, pen);
    // The button's own font, set when the main window made it.
    SelectedObject font(dc,
                        reinterpret_cast<HGDIOBJ>(SendMessageA(item.hwndItem, WM_GETFONT, 0, 0)));
    RECT rect = item.rcItem;
    Rectangle(dc, rect.left, rect.top, rect.right, rect.bottom);
    DrawTextA(dc, "X", 1, &rect, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}
