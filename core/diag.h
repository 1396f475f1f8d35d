// Diagnostic lines on standard output. A line is built from print items and
// ended with DiagEndLine, which writes it with CR LF and flushes it.
#pragma once

#include <stdio.h>

void DiagText(const char* text);
// Decimal with a sign position: a blank before a value that is not negative.
void DiagSigned(long value);
void DiagUnsigned(unsigned long value);
// Upper-case hexadecimal, no prefix, no leading zeros.
void DiagHex(unsigned long value);
// Blanks up to the next 14-column print zone, at least one.
void DiagZone();
void DiagEndLine();

// Where the lines go; standard output (switched to binary mode) by default.
void DiagSetOutput(FILE* output);
