// The main window's procedure, and the forwarding procedure that its
// container controls are subclassed with.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include "core/handles.h"

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Installed on the tab control and the two group boxes, so that the
// notifications of the controls inside them reach the main window.
LRESULT CALLBACK ForwardToParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
