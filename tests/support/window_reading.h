// What the tests read off a window, of this process or another.
#pragma once

#include <windows.h>

#include <string>

std::string WindowText(HWND window);
std::string ClassName(HWND window);

int Width(const RECT& rect);
int Height(const RECT& rect);
