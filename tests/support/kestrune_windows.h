// Kestrune's own windows as a user works them: the main window's controls by
// their IDs, the "+" picker, the slider, the close box; and the level a lock
// holds for a percentage. Built on user_input.h, which knows no program.
#pragma once

#include <windows.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "core/version.h"
#include "tests/support/user_input.h"
// Starting the program in a directory of its own, its output, bounded waits.
#include "tests/support/config_text.h"
#include "tests/support/kestrune_process.h"
#include "tests/support/message_boxes.h"
#include "tests/support/mixer_tool.h"
#include "tests/support/tray_menu.h"
#include "tests/support/window_reading.h"
#include "tray/tray_icon.h"
#include "ui/controls.h"
#include "ui/new_lock_dialog.h"

const char WELCOME_START[] = "Welcome to " KESTRUNE_PRODUCT " V" KESTRUNE_VERSION "!\r\n";

// The percentage that a level reads as, to the nearest whole percent.
int PercentOf(unsigned level);

// The tab strip's device names as a test writes them down.
std::vector<std::string> Strip(std::initializer_list<const char*> names);

// The main window's controls, found once the window is there.
struct MainControls {
    HWND window;
    HWND tabs;
    HWND closeTab;
    HWND welcome;
    HWND volumeGroup;
    HWND volumeValue;
    HWND volumeLock;
    HWND slider;
    HWND muteGroup;
    HWND muteLock;
    HWND muted;
};
MainControls FindMainControls(HWND window);

// Clicks tab i of the strip.
void ClickTab(const MainControls& main, int index);
// Clicks the centre of a control (a check box, a button).
void ClickControl(HWND control);

// Clicks "+" and waits for the picker over the disabled main window; null
// with a reason when it did not come.
HWND OpenPicker(const MainControls& main, DWORD processId, std::string* failure);
// In the open picker, picks item `device` from the drop-down list with the
// mouse and clicks OK.
bool PickDevice(const MainControls& main, HWND picker, DWORD processId, int device,
                std::string* failure);

// Opens the picker with "+", picks item `device` from its drop-down list with
// the mouse and clicks OK; false with a reason when a step did not happen.
bool AddLockWithThePicker(const MainControls& main, DWORD processId, int device,
                          std::string* failure);

// Drags the slider's thumb to the position and lets go.
void DragSliderTo(const MainControls& main, int position);

// Clicks the main window's close box and waits for a clean end.
bool CloseByCloseBoxAndWait(KestruneProcess& kestrune, HWND window, DWORD* status);

// Opens the tray menu as the icon's button (WM_LBUTTONDOWN or
// WM_RBUTTONDOWN) does; the menu's window once it is open, else null.
HWND OpenTrayMenu(HWND window, DWORD processId, UINT button = WM_RBUTTONDOWN);
// Opens the tray menu and chooses the item with this id with the keys, as a
// user does: Down to it (tray_menu.h), then Enter. False when there is no
// such item, or the menu did not open, or did not close after.
bool ChooseTrayMenuItem(HWND window, DWORD processId, UINT id, UINT button = WM_RBUTTONDOWN);
