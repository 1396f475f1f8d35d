#include "ui/layout.h"

#include "ui/controls.h"

void ComputeLayout(int cx, int cy, ControlPlacement placements[LAYOUT_COUNT]) {
    const UINT SIZE_ONLY = SWP_NOMOVE | SWP_NOZORDER;
    const UINT MOVE_AND_SIZE = SWP_NOZORDER;
    int w = cx - 20;
    // A control inside a group box is placed in that box's client area; the
    // boxes, the welcome text and the credit label in the tab control's,
    // which is the window's.
    const ControlPlacement table[LAYOUT_COUNT] = {
        {IDC_TABS, 0, 0, cx, cy, SIZE_ONLY},
        {IDC_WELCOME, 10, 30, cx - 20, cy - 40, SIZE_ONLY},
        {IDC_VOLGROUP, 10, 25, cx - 20, cy / 2 - 20, MOVE_AND_SIZE},
        {IDC_VOLLABEL, 10, 20, 50, 20, MOVE_AND_SIZE},
        {IDC_VOLVALUE, 70, 20, 30, 20, MOVE_AND_SIZE},
        {IDC_VOLLOCK, w - 160, 20, 150, 20, MOVE_AND_SIZE},
        {IDC_VOLSLIDER, 5, 40, w - 15, 40, MOVE_AND_SIZE},
        {IDC_MUTEGROUP, 10, cy / 2 + 10, w, cy / 3 - 20, MOVE_AND_SIZE},
        {IDC_MUTELOCK, 10, 20, 140, 20, MOVE_AND_SIZE},
        {IDC_MUTED, w - 130, 20, 120, 20, MOVE_AND_SIZE},
        {IDC_CREDITS, 10, cy - 35, 190, 30, MOVE_AND_SIZE},
        // Beside the credit label, below the page.
        {IDC_NOTCONNECTED, 205, cy - 35, cx - 215, 30, MOVE_AND_SIZE},
    };
    for (int i = 0; i < LAYOUT_COUNT; ++i)
        placements[i] = table[i];
}
