// The main window: its procedure, controls, fonts and layout.
#pragma once

#include <windows.h>
#include <commctrl.h>

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Installed on the tab control and the two group boxes, so that the
// notifications of the controls inside them reach the main window.
LRESULT CALLBACK ForwardToParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Created in WM_CREATE, deleted in WM_DESTROY.
extern HFONT mainFont;  // 10 pt: the welcome text and the lock page
extern HFONT smallFont; // 8 pt: the tabs and the credit label
extern HFONT tinyFont;  // 7 pt: the close button

// The one record that every tab operation uses.
extern TCITEMA tabItem;
