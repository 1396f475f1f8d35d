/*
 * Writes diagnostic items into a captured output and compares the finished line byte for byte, CR
 * LF included. Items add to one open line, and the column reached so far decides how many blanks a
 * zone jump writes, so their order matters. DiagEndLine closes the line and takes the column back
 * to the start.
 */
#include <gtest/gtest.h>

#include <functional>

#include "core/diag.h"
#include "tests/support/captured_output.h"

TEST(DiagnosticLines, ItemsFormatByteForByte) {
    const struct {
        const char* name;
        // Held as a callable so that nothing is written until the loop has set up the capture.
        std::function<void()> write;
        const char* expected;
    } cases[] = {
        {"signed positive", [] { DiagSigned(5); }, " 5\r\n"},
        {"signed zero", [] { DiagSigned(0); }, " 0\r\n"},
        {"signed negative", [] { DiagSigned(-42); }, "-42\r\n"},
        {"signed lowest", [] { DiagSigned(-2147483647L - 1); }, "-2147483648\r\n"},
        {"unsigned", [] { DiagUnsigned(4294967295UL); }, "4294967295\r\n"},
        {"hex zero", [] { DiagHex(0); }, "0\r\n"},
        {"hex upper case", [] { DiagHex(0xABCDEF); }, "ABCDEF\r\n"},
        {"hex all bits", [] { DiagHex(0xFFFFFFFFUL); }, "FFFFFFFF\r\n"},
        {"text unchanged", [] { DiagText("a\tb  c"); }, "a\tb  c\r\n"},
        {"empty line", [] {}, "\r\n"},
        {"items continue a line",
         [] {
             DiagText("Failed to get line info for device ");
             // A non-negative number keeps a blank in the sign's place, so 2 gives two blanks
             // after "device"; hex has no such place.
             DiagSigned(2);
             DiagText(": 0x");
             DiagHex(1024);
         },
         "Failed to get line info for device  2: 0x400\r\n"},
        {"zone from column 1", [] { DiagZone(); }, "              \r\n"},
        {"zone from inside a zone",
         [] {
             DiagText("abc");
             DiagZone();
             DiagText("x");
         },
         "abc           x\r\n"},
        {"zone at a zone start still writes blanks",
         [] {
             DiagText("12345678901234");
             // Zones are 14 wide: 14 characters end one exactly, and the jump still writes 14
             // blanks, putting x in column 29.
             DiagZone();
             DiagText("x");
         },
         "12345678901234              x\r\n"},
        {"zone one before the next zone",
         [] {
             DiagText("1234567890123");
             DiagZone();
             DiagText("x");
         },
         "1234567890123 x\r\n"},
        {"registration failure: code in column 43",
         [] {
             DiagText("Error! Failed to register window class ");
             // The text is 39 characters long, so 3 blanks reach 42.
             DiagZone();
             DiagHex(0x582);
         },
         "Error! Failed to register window class    582\r\n"},
    };
    for (const auto& c : cases) {
        CapturedOutput output;
        c.write();
        DiagEndLine();
        EXPECT_EQ(output.Text(), c.expected) << c.name;
    }
}

TEST(DiagnosticLines, EachLineStartsAfresh) {
    CapturedOutput output;
    DiagText("first");
    DiagEndLine();
    DiagText("ab");
    // Two characters need 12 blanks; a column carried over from "first" would make it 7.
    DiagZone();
    DiagText("second");
    DiagEndLine();
    EXPECT_EQ(output.Text(), "first\r\nab            second\r\n");
}
