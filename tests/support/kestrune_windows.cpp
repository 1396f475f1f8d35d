/*
 * Works Kestrune's windows by mouse and keys, then waits until the effect can be seen, so that the
 * next step does not run ahead of the program. Adding a lock goes from the "+" tab to the picker,
 * its drop-down list and OK; the first step that fails writes its reason to *failure and ends the
 * chain. The tray menu is opened by a posted message and worked by keys.
 */
#include "tests/support/kestrune_windows.h"

#include <math.h>

// Halves round up: level 983 is 1.49996 percent and gives 1, 984 is 1.5015 and gives 2, and 65535
// gives 100.
int PercentOf(unsigned level) {
    return static_cast<int>(lround(level * 100.0 / 65535.0));
}

std::vector<std::string> Strip(std::initializer_list<const char*> names) {
    return std::vector<std::string>(names.begin(), names.end());
}

// A control that is not there leaves its field null; nothing here reports it.
MainControls FindMainControls(HWND window) {
    MainControls main = {};
    main.window = window;
    main.tabs = FindControl(window, IDC_TABS);
    main.closeTab = FindControl(window, IDC_CLOSETAB);
    main.welcome = FindControl(window, IDC_WELCOME);
    main.volumeGroup = FindControl(window, IDC_VOLGROUP);
    main.volumeValue = FindControl(window, IDC_VOLVALUE);
    main.volumeLock = FindControl(window, IDC_VOLLOCK);
    main.slider = FindControl(window, IDC_VOLSLIDER);
    main.muteGroup = FindControl(window, IDC_MUTEGROUP);
    main.muteLock = FindControl(window, IDC_MUTELOCK);
    main.muted = FindControl(window, IDC_MUTED);
    return main;
}

void ClickTab(const MainControls& main, int index) {
    ClickAt(CentreOf(TabScreenRect(main.tabs, index)));
}

void ClickControl(HWND control) {
    ClickAt(CentreOf(ScreenRectOf(control)));
}

HWND OpenPicker(const MainControls& main, DWORD processId, std::string* failure) {
    // "+" is the last tab, so with three tabs this clicks index 2.
    ClickTab(main, TabCount(main.tabs) - 1);
    HWND picker = WaitForTopWindow(processId, NEW_LOCK_DIALOG_CLASS, REACT_TIMEOUT_MS);
    if (!picker) {
        *failure = "the picker did not open on \"+\"";
        return nullptr;
    }
    // The picker shows first and then disables the main window.
    if (!WaitUntil([&] { return !IsWindowEnabled(main.window); })) {
        *failure = "the main window stayed enabled under the picker";
        return nullptr;
    }
    return picker;
}

bool PickDevice(const MainControls& main, HWND picker, DWORD processId, int device,
                std::string* failure) {
    HWND list = FindControl(picker, IDC_DLG_DEVICES);
    ClickControl(list);
    HWND dropped = WaitForDroppedList(processId);
    if (!dropped) {
        *failure = "the device list did not drop down";
        return false;
    }
    int itemHeight = static_cast<int>(SendMessageA(list, CB_GETITEMHEIGHT, 0, 0));
    RECT shown = ScreenRectOf(dropped);
    // Aims at the middle of the item's row, counting from the list's top, so the item must be in
    // sight without scrolling. With top 300, item height 16 and device 2 the y is 300 + 1 + 32 + 8
    // = 341.
    ClickAt({(shown.left + shown.right) / 2, shown.top + 1 + itemHeight * device + itemHeight / 2});
    if (!WaitUntil([&] { return SendMessageA(list, CB_GETCURSEL, 0, 0) == device; })) {
        *failure = "clicking item " + std::to_string(device) + " did not select it";
        return false;
    }
    ClickControl(FindControl(picker, IDC_DLG_OK));
    // Both are awaited, so that the caller's next click finds the main window enabled.
    if (!WaitUntil([&] { return !IsWindowVisible(picker) && IsWindowEnabled(main.window); })) {
        *failure = "OK did not hide the picker and hand the main window back";
        return false;
    }
    return true;
}

bool AddLockWithThePicker(const MainControls& main, DWORD processId, int device,
                          std::string* failure) {
    HWND picker = OpenPicker(main, processId, failure);
    return picker && PickDevice(main, picker, processId, device, failure);
}

void DragSliderTo(const MainControls& main, int position) {
    POINT from = CentreOf(SliderThumbScreenRect(main.slider));
    DragFromTo(from, SliderPointFor(main.slider, position));
}

bool CloseByCloseBoxAndWait(KestruneProcess& kestrune, HWND window, DWORD* status) {
    POINT closeBox = NonClientPoint(window, HTCLOSE);
    // A negative x means there is no point to click, and *status stays unwritten.
    if (closeBox.x < 0)
        return false;
    ClickAt(closeBox);
    return kestrune.WaitForExit(EXIT_TIMEOUT_MS, status);
}

HWND OpenTrayMenu(HWND window, DWORD processId, UINT button) {
    // Posted, not sent, so this thread can look for the menu while the program is still handling
    // the message.
    PostMessageA(window, WM_TRAYICON, TRAY_ICON_ID, button);
    HWND menu = nullptr;
    WaitUntil([&] {
        std::vector<HWND> menus = TopWindowsOf(processId, MENU_CLASS);
        menu = menus.empty() ? nullptr : menus[0];
        return menu != nullptr;
    });
    return menu;
}

bool ChooseTrayMenuItem(HWND window, DWORD processId, UINT id, UINT button) {
    int downs = DownsTo(id);
    // Asked before the menu is opened, so an unknown id leaves no menu standing open.
    if (downs == 0)
        return false;
    HWND menu = OpenTrayMenu(window, processId, button);
    if (!menu)
        return false;
    // The count starts with nothing selected: one Down reaches the first item it can stop on.
    for (int i = 0; i < downs; ++i)
        PressKey(VK_DOWN);
    PressKey(VK_RETURN);
    return WaitUntil([&] { return !IsWindowVisible(menu); });
}
