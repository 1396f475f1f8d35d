#include "ui/control_table.h"

#include <commctrl.h>

#include <iterator>

#include "core/version.h"
#include "ui/controls.h"

namespace {

// The second line must fit the label, 190 pixels wide, in one line.
constexpr char CREDITS_TEXT[] = KESTRUNE_PRODUCT " V" KESTRUNE_VERSION "\n" KESTRUNE_COPYRIGHT;

constexpr DWORD CHILD = WS_CHILD | WS_VISIBLE;
constexpr DWORD SEE_THROUGH = WS_EX_TRANSPARENT;

// The terms of the layout, named after how they read: w is cx - 20.
constexpr LayoutValue At(short value) {
    return {value, false, 0};
}
constexpr LayoutValue Cx(short offset) {
    return {offset, true, 0};
}
constexpr LayoutValue W(short offset) {
    return Cx(static_cast<short>(offset - 20));
}
constexpr LayoutValue Cy(short offset) {
    return {offset, false, 1};
}
constexpr LayoutValue HalfCy(short offset) {
    return {offset, false, 2};
}
constexpr LayoutValue ThirdCy(short offset) {
    return {offset, false, 3};
}

// By ID. A control inside a group box is placed in that box's client area;
// the boxes, the welcome text and the labels in the tab control's, which is
// the window's.
constexpr ControlEntry CONTROLS[] = {
    {IDC_TABS, WC_TABCONTROLA, "", CHILD | WS_CLIPSIBLINGS | TCS_OWNERDRAWFIXED, 0, 0, //
     0, 0, 0, 0, SIZE_ONLY, At(0), At(0), Cx(0), Cy(0)},
    {IDC_CLOSETAB, "Button", "x", CHILD | BS_OWNERDRAW, 0, 0, //
     0, 0, 14, 14, NOT_LAID_OUT, At(0), At(0), At(0), At(0)},
    {IDC_WELCOME, "Static", "", CHILD, 0, IDC_TABS, //
     10, 30, 170, 20, SIZE_ONLY, At(10), At(30), Cx(-20), Cy(-40)},
    {IDC_VOLGROUP, "Button", "Volume", CHILD | WS_CLIPSIBLINGS | BS_GROUPBOX, SEE_THROUGH, IDC_TABS,
     5, 5, 390, 255, MOVE_AND_SIZE, At(10), At(25), Cx(-20), HalfCy(-20)},
    {IDC_VOLLABEL, "Static", "Volume:", CHILD, SEE_THROUGH, IDC_VOLGROUP, //
     19, 110, 170, 20, MOVE_AND_SIZE, At(10), At(20), At(50), At(20)},
    {IDC_VOLVALUE, "Static", "69", CHILD, SEE_THROUGH, IDC_VOLGROUP, //
     195, 110, 30, 20, MOVE_AND_SIZE, At(70), At(20), At(30), At(20)},
    {IDC_VOLLOCK, "Button", "Enable Volume Lock", CHILD | BS_AUTOCHECKBOX, SEE_THROUGH,
     IDC_VOLGROUP, 19, 180, 160, 20, MOVE_AND_SIZE, W(-160), At(20), At(150), At(20)},
    {IDC_VOLSLIDER, TRACKBAR_CLASSA, "", CHILD | TBS_TOP, 0, IDC_VOLGROUP, //
     10, 130, 380, 30, MOVE_AND_SIZE, At(5), At(40), W(-15), At(40)},
    {IDC_MUTEGROUP, "Button", "Mute", CHILD | WS_CLIPSIBLINGS | BS_GROUPBOX, SEE_THROUGH, IDC_TABS,
     5, 5, 390, 255, MOVE_AND_SIZE, At(10), HalfCy(10), W(0), ThirdCy(-20)},
    {IDC_MUTELOCK, "Button", "Enable Mute Lock", CHILD | BS_AUTOCHECKBOX, SEE_THROUGH,
     IDC_MUTEGROUP, 19, 180, 160, 20, MOVE_AND_SIZE, At(10), At(20), At(140), At(20)},
    {IDC_MUTED, "Button", "Device Muted:", CHILD | BS_LEFTTEXT | BS_AUTOCHECKBOX, SEE_THROUGH,
     IDC_MUTEGROUP, 19, 180, 130, 20, MOVE_AND_SIZE, W(-130), At(20), At(120), At(20)},
    {IDC_CREDITS, "Static", CREDITS_TEXT, CHILD, SEE_THROUGH, IDC_TABS, //
     215, 225, 173, 30, MOVE_AND_SIZE, At(10), Cy(-35), At(190), At(30)},
    // Hidden until the page of a lock whose device is not connected shows;
    // beside the credit label, below the page.
    {IDC_NOTCONNECTED, "Static", "", WS_CHILD, SEE_THROUGH, IDC_TABS, //
     205, 171, 185, 30, MOVE_AND_SIZE, At(205), Cy(-35), Cx(-215), At(30)},
    // What the lock has undone, in the place of the note above while the
    // lock holds its device: the page's own controls keep their places.
    {IDC_UNDONE, "Static", "", WS_CHILD, SEE_THROUGH, IDC_TABS, //
     205, 171, 185, 30, MOVE_AND_SIZE, At(205), Cy(-35), Cx(-215), At(30)},
};

constexpr bool RowsFollowIds() {
    for (int i = 0; i < static_cast<int>(std::size(CONTROLS)); ++i)
        if (CONTROLS[i].id != i + 1)
            return false;
    return true;
}
static_assert(std::size(CONTROLS) == CONTROL_SLOTS - 1, "one row for every control");
static_assert(RowsFollowIds(), "row i holds the control with ID i + 1");

constexpr int LaidOutCount() {
    int count = 0;
    for (const ControlEntry& entry : CONTROLS)
        count += entry.layout != NOT_LAID_OUT;
    return count;
}
static_assert(LaidOutCount() == LAYOUT_COUNT, "every laid-out control has a placement");

int Resolve(LayoutValue value, int cx, int cy) {
    return value.offset + (value.plusWidth ? cx : 0) +
           (value.heightDivisor ? cy / value.heightDivisor : 0);
}

} // namespace

const ControlEntry& ControlEntryOf(int id) {
    return CONTROLS[id - 1];
}

void ComputeLayout(int cx, int cy, ControlPlacement placements[LAYOUT_COUNT]) {
    int count = 0;
    for (const ControlEntry& entry : CONTROLS) {
        if (entry.layout == NOT_LAID_OUT)
            continue;
        UINT flags = entry.layout == SIZE_ONLY ? SWP_NOMOVE | SWP_NOZORDER : SWP_NOZORDER;
        placements[count++] = {entry.id,
                               Resolve(entry.layoutX, cx, cy),
                               Resolve(entry.layoutY, cx, cy),
                               Resolve(entry.layoutWidth, cx, cy),
                               Resolve(entry.layoutHeight, cx, cy),
                               flags};
    }
}
