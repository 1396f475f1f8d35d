// Files read and written byte for byte, as config.ini is compared.
#pragma once

#include <windows.h>

#include <string>

// What ReadFileBytes gives for a file it cannot open, so that a missing file
// never reads as an empty one.
const char MISSING_FILE[] = "<missing>";

// A file's bytes exactly as stored, or MISSING_FILE.
std::string ReadFileBytes(const std::string& path);
// What is left of an open file from its current position on.
std::string ReadToEnd(HANDLE file);
// Replaces the file's content; false when it could not be written whole.
bool WriteFileBytes(const std::string& path, const std::string& bytes);

// The same, for a file named by its wide path (one the ANSI code page may not
// hold).
std::string ReadFileBytes(const std::wstring& path);
bool WriteFileBytes(const std::wstring& path, const std::string& bytes);
