#include "tests/support/file_bytes.h"

#include "tests/support/wide_paths.h"

// The narrow forms name the file as the ANSI functions would: through the
// ANSI code page.
std::string ReadFileBytes(const std::string& path) {
    return ReadFileBytes(Wide(path));
}

bool WriteFileBytes(const std::string& path, const std::string& bytes) {
    return WriteFileBytes(Wide(path), bytes);
}

std::string ReadFileBytes(const std::wstring& path) {
    // Shared for writing too: the program may hold the file open.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return MISSING_FILE;
    std::string bytes = ReadToEnd(file);
    CloseHandle(file);
    return bytes;
}

std::string ReadToEnd(HANDLE file) {
    std::string bytes;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0)
        bytes.append(buffer, got);
    return bytes;
}

bool WriteFileBytes(const std::wstring& path, const std::string& bytes) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    BOOL ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
    return ok && written == bytes.size();
}
