// The main window's controls in one table: what each one is, where it is
// made, and where WM_SIZE puts it for a client area of a given size.
#pragma once

#include <windows.h>

// A coordinate or size that WM_SIZE computes from the client width cx and
// height cy: offset, plus cx when it follows the width, plus cy divided by
// heightDivisor when that is not 0 (an integer division).
struct LayoutValue {
    short offset;
    bool plusWidth;
    char heightDivisor;
};

enum LayoutMove : char {
    NOT_LAID_OUT, // placed by its own code
    SIZE_ONLY,    // keeps its position
    MOVE_AND_SIZE,
};

struct ControlEntry {
    int id; // control ID (ui/controls.h)
    const char* className;
    const char* text;
    DWORD style;
    DWORD exStyle;
    int parentId; // the main window (0) or another control by its ID
    // At creation; the tab control is made at the window's outer size.
    short x, y, width, height;
    LayoutMove layout;
    LayoutValue layoutX, layoutY, layoutWidth, layoutHeight;
};

// The control with this ID, 1 to CONTROL_SLOTS - 1.
const ControlEntry& ControlEntryOf(int id);

struct ControlPlacement {
    int id;
    int x, y, width, height;
    UINT flags; // for SetWindowPos
};

// Every control but the close button, in the order they are moved: by ID.
const int LAYOUT_COUNT = 13;

// The placements for a client area of cx x cy, applied unclamped: a tiny
// client area gives negative sizes, which are passed on as computed.
void ComputeLayout(int cx, int cy, ControlPlacement placements[LAYOUT_COUNT]);
