// What the tests read off a window, of this process or another.
#pragma once

#include <windows.h>

#include <string>

std::string WindowText(HWND window);
std::string ClassName(HWND window);

// A tab control's number of tabs and its selected one (-1 for none).
int TabCount(HWND tabs);
int SelectedTab(HWND tabs);

int Width(const RECT& rect);
int Height(const RECT& rect);
