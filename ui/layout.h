// Where the main window's controls go for a given client size.
#pragma once

#include <windows.h>

struct ControlPlacement {
    int id; // control ID (core/controls.h)
    int x, y, width, height;
    UINT flags; // for SetWindowPos
};

// Every control but the close button, in the order they are moved.
const int LAYOUT_COUNT = 12;

// The placements for a client area of cx x cy, applied unclamped: a tiny
// client area gives negative sizes, which are passed on as computed.
void ComputeLayout(int cx, int cy, ControlPlacement placements[LAYOUT_COUNT]);
