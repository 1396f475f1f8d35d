/*
 * Converts text between UTF-16 and the process's ANSI code page, with each buffer sized from the
 * input's length plus a terminator.
 */
#include "tests/support/wide_paths.h"

#include <windows.h>

#include <vector>

bool HeldByAnsiCodePage(const std::wstring& text) {
    std::vector<char> ansi(text.size() * 2 + 1);
    BOOL lost = FALSE;
    // Without WC_NO_BEST_FIT_CHARS a lookalike letter could stand in for a missing one and leave
    // lost unset.
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.c_str(), -1, ansi.data(),
                        static_cast<int>(ansi.size()), nullptr, &lost);
    return !lost;
}

std::wstring Wide(const std::string& text) {
    std::vector<wchar_t> wide(text.size() + 1);
    MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, wide.data(), static_cast<int>(wide.size()));
    return wide.data();
}

std::string Ansi(const std::wstring& text) {
    std::vector<char> ansi(text.size() * 2 + 1);
    WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, ansi.data(), static_cast<int>(ansi.size()),
                        nullptr, nullptr);
    return ansi.data();
}
