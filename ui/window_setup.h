// What both of our top-level windows do as they are created.
#pragma once

#include <windows.h>

// The window was created with the outer size its client area should have:
// grows it by its frame and caption so that the client area gets that size,
// and centres it on the desktop. Returns the new outer size asked for
// (before the window's tracking limits apply).
SIZE GrowToClientSizeAndCentre(HWND window);

// Verdana at a size in points, for the device context's vertical resolution.
HFONT CreateVerdana(HDC dc, int points);
