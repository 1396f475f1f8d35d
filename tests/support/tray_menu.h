// The tray menu as the program makes it, item by item, and the way to an
// item with the keys. tests/tray/tray_icon_test.cpp checks the list against
// the program's own menu, so that the journeys that choose from the menu by
// an item's id follow any change to it.
#pragma once

#include <windows.h>

struct TrayMenuItem {
    UINT type; // MFT_STRING or MFT_SEPARATOR
    UINT id;
    const char* text;
};

// From the top of the menu down.
extern const TrayMenuItem TRAY_MENU_ITEMS[];
extern const int TRAY_MENU_ITEM_COUNT;

// How many presses of Down, in a menu just opened, light the item with this
// id: one for each item above it and one for itself, separators passed
// over (the keys do not stop at them). 0 when no item has the id.
int DownsTo(UINT id);
