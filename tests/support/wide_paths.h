// Paths that the ANSI code page cannot hold: the program must still find its
// files there, so the tests name them by their wide paths.
#pragma once

#include <string>

// Its file bytes take wide paths too.
#include "tests/support/file_bytes.h"

// Cyrillic and Greek letters: no ANSI code page holds both.
const wchar_t NON_ANSI_NAME[] = L"\x041A\x0435\x0441\x0442\x0440\x0443\x043D \x03A9";
// NON_ANSI_NAME as ANSI text shows it.
const char NON_ANSI_NAME_SHOWN[] = "??????? ?";

// Whether the text survives the trip to the ANSI code page and back.
bool HeldByAnsiCodePage(const std::wstring& text);

// ANSI text, as the code page reads it.
std::wstring Wide(const std::string& text);
// Wide text as the ANSI code page shows it ('?' for what it cannot hold).
std::string Ansi(const std::wstring& text);
