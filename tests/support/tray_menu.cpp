/*
 * Holds the expected tray menu as a table and works out from it how many key presses reach an
 * item. DownsTo relies on the table's order.
 */
#include "tests/support/tray_menu.h"

#include "tray/tray_icon.h"

namespace {

// A separator's id, as the program gives it.
const UINT SEPARATOR = 1;

} // namespace

const TrayMenuItem TRAY_MENU_ITEMS[] = {
    {MFT_STRING, IDM_SHOWHIDE, "Show/Hide Window"},
    {MFT_SEPARATOR, SEPARATOR, ""},
    {MFT_STRING, IDM_ABOUT, "About"},
    {MFT_SEPARATOR, SEPARATOR, ""},
    {MFT_STRING, IDM_MUTEHELD, "Mute Held Devices"},
    {MFT_STRING, IDM_MUTEHOTKEY, "Mute Hotkey..."},
    {MFT_STRING, IDM_NOTIFY, "Notify When a Lock Acts"},
    {MFT_STRING, IDM_INDICATOR, "Show Mute Indicator"},
    {MFT_SEPARATOR, SEPARATOR, ""},
    {MFT_STRING, IDM_EXIT, "Exit"},
};
const int TRAY_MENU_ITEM_COUNT = sizeof TRAY_MENU_ITEMS / sizeof TRAY_MENU_ITEMS[0];

int DownsTo(UINT id) {
    int downs = 0;
    for (const TrayMenuItem& item : TRAY_MENU_ITEMS) {
        // Skipped before the count: IDM_INDICATOR is the eighth entry, but two separators stand
        // above it, so the result is 6.
        if (item.type == MFT_SEPARATOR)
            continue;
        ++downs;
        if (item.id == id)
            return downs;
    }
    return 0;
}
