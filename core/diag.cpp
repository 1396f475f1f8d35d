/*
 * Collects one diagnostic line in a fixed buffer and writes it when the line is ended. Numbers and
 * zone blanks are formatted locally first, and all text enters the line through Append. Whatever
 * callers add stays in the one shared line until DiagEndLine writes and empties it.
 */
#include "core/diag.h"

#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <string.h>

namespace {

const int PRINT_ZONE_WIDTH = 14;

// The line being written and where it goes.
struct {
    FILE* output;
    char line[1024];
    int length;
} diagLine = {};

void Append(const char* text) {
    int length = static_cast<int>(strlen(text));
    // One byte is kept for the terminating zero, so a line holds 1023 characters; text beyond that
    // is dropped.
    int room = static_cast<int>(sizeof diagLine.line) - 1 - diagLine.length;
    if (length > room)
        length = room;
    memcpy(diagLine.line + diagLine.length, text, length);
    diagLine.length += length;
    diagLine.line[diagLine.length] = '\0';
}

FILE* Output() {
    // An output set by DiagSetOutput is used as it is, without a change of its mode.
    if (!diagLine.output) {
        // Text mode would turn "\r\n" into "\r\r\n".
        _setmode(_fileno(stdout), _O_BINARY);
        diagLine.output = stdout;
    }
    return diagLine.output;
}

} // namespace

void DiagText(const char* text) {
    Append(text);
}

void DiagSigned(long value) {
    // "% d": a blank stands where a minus sign would; wsprintf has no such flag.
    char number[16];
    wsprintfA(number, value < 0 ? "%ld" : " %ld", value);
    Append(number);
}

void DiagUnsigned(unsigned long value) {
    char number[16];
    wsprintfA(number, "%lu", value);
    Append(number);
}

void DiagHex(unsigned long value) {
    char number[16];
    wsprintfA(number, "%lX", value);
    Append(number);
}

void DiagZone() {
    // A length of 20 gives 8 blanks, up to column 28; a length of 14 gives a full zone of 14.
    int blanks = PRINT_ZONE_WIDTH - diagLine.length % PRINT_ZONE_WIDTH;
    char fill[PRINT_ZONE_WIDTH + 1];
    memset(fill, ' ', blanks);
    fill[blanks] = '\0';
    Append(fill);
}

void DiagEndLine() {
    FILE* output = Output();
    fwrite(diagLine.line, 1, diagLine.length, output);
    fwrite("\r\n", 1, 2, output);
    fflush(output);
    diagLine.length = 0;
    diagLine.line[0] = '\0';
}

void DiagSetOutput(FILE* output) {
    diagLine.output = output;
}
