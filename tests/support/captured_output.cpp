/*
 * Redirects diagnostic output to a temporary file for the object's lifetime and reads it back on
 * request.
 */
#include "tests/support/captured_output.h"

#include <windows.h>
#include <stdio.h>

#include "core/diag.h"

CapturedOutput::CapturedOutput() {
    char directory[MAX_PATH];
    GetTempPathA(sizeof directory, directory);
    GetTempFileNameA(directory, "kdg", 0, path_);
    FILE* file = fopen(path_, "w+b");
    file_ = file;
    DiagSetOutput(file);
}

CapturedOutput::~CapturedOutput() {
    DiagSetOutput(nullptr);
    fclose(static_cast<FILE*>(file_));
    DeleteFileA(path_);
}

std::string CapturedOutput::Text() {
    FILE* file = static_cast<FILE*>(file_);
    fflush(file);
    long end = ftell(file);
    std::string text(end, '\0');
    fseek(file, 0, SEEK_SET);
    size_t got = fread(&text[0], 1, text.size(), file);
    text.resize(got);
    // Text() takes the position as the size, and a stream needs a seek between reading and
    // writing.
    fseek(file, 0, SEEK_END);
    return text;
}
