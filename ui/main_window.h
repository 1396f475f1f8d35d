// The main window: its class and creation, its procedure, and the forwarding
// procedure that its container controls are subclassed with.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include "core/process_handles.h"
#include "mixer/lock_enforcement.h"

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Installed on the tab control and the two group boxes, so that the
// notifications of the controls inside them reach the main window.
LRESULT CALLBACK ForwardToParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The keys, the tray menu or a script's command may have changed the held
// mute: the page of the selected lock and the tray follow. The main window
// calls it after it carries one out; the main loop after the talk key's poll.
void OnHeldMuteChanged();

// What the lock enforcement calls for what the locks do, handed to it at the
// window's creation: the notices count and tell it, then the page of the
// selected lock and the tray show it.
extern const LockActionWatch LOCK_ACTION_WATCH;

// Registers the "Kestrune" class; on failure writes the diagnostic line and
// returns false.
bool RegisterMainWindowClass(HINSTANCE instance);

// Creates the main window, asking for an outer size of 400 x 265. Its
// WM_CREATE grows and centres it; its height limit then holds it at 233.
HWND CreateMainWindow(HINSTANCE instance);
