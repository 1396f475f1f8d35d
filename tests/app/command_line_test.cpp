/*
 * Checks how the program reads its argument string through two functions, StartsInTray and
 * ScriptCommandIn. Each is run over a table that pairs a string with the expected answer, near
 * misses included. The calls share no state, so rows can be added in any order.
 */
#include <gtest/gtest.h>

#include "app/command_line.h"

// The command line as Windows hands it to WinMain: the arguments only, as
// typed, with blanks (spaces or tabs) between them.
TEST(CommandLine, StartsInTrayOnlyForTheTraySwitchAsAWholeArgument) {
    struct Case {
        const char* arguments;
        // True needs exactly one slash or dash before the word and a blank or the string's end on
        // both sides: "/tray," fails because a comma is no blank.
        bool inTray;
    } cases[] = {
        {"/tray", true},
        {"-tray", true},
        {"/TRAY", true},
        {"-Tray", true},
        {"  /tray  ", true},
        {"\t/tray", true},
        {"config.ini /tray", true},
        {"/tray extra", true},
        {"/x\t-tray\t/y", true},
        {"", false},
        {"   ", false},
        {"tray", false},
        {"/", false},
        {"/tra", false},
        {"/trays", false},
        {"//tray", false},
        {"--tray", false},
        {"+tray", false},
        {"/tray,", false},
        {"x/tray", false},
    };
    // EXPECT_EQ lets the later rows run after a failure; the brackets make leading and trailing
    // blanks visible.
    for (const Case& c : cases)
        EXPECT_EQ(StartsInTray(c.arguments), c.inTray) << "arguments: [" << c.arguments << "]";
}

// A null pointer is a separate case from the empty string in the table above.
TEST(CommandLine, NoArgumentsAtAllStartsWithTheWindow) {
    EXPECT_FALSE(StartsInTray(nullptr));
}

TEST(CommandLine, ACommandWordIsFoundAsAWholeArgumentInAnyCaseAfterASlashOrADash) {
    struct Case {
        const char* arguments;
        // Unknown switches are passed over, so "/tray /status" gives SCRIPT_STATUS.
        ScriptCommand command;
    } cases[] = {
        {"/mute", SCRIPT_MUTE},
        {"-unmute", SCRIPT_UNMUTE},
        {"/TOGGLE", SCRIPT_TOGGLE},
        {"-Status", SCRIPT_STATUS},
        {"\t/mute  ", SCRIPT_MUTE},
        {"/tray /status", SCRIPT_STATUS},
        {"/x -UnMute", SCRIPT_UNMUTE},
        // The first of two wins.
        {"/unmute /mute", SCRIPT_UNMUTE},
        {nullptr, NO_SCRIPT_COMMAND},
        {"", NO_SCRIPT_COMMAND},
        {"/tray", NO_SCRIPT_COMMAND},
        {"mute", NO_SCRIPT_COMMAND},
        {"/mut", NO_SCRIPT_COMMAND},
        {"/muted", NO_SCRIPT_COMMAND},
        {"/un", NO_SCRIPT_COMMAND},
        {"//mute", NO_SCRIPT_COMMAND},
        {"--status", NO_SCRIPT_COMMAND},
        {"x/mute", NO_SCRIPT_COMMAND},
        {"/status,", NO_SCRIPT_COMMAND},
    };
    // The null row prints as "(none)", which tells it from the empty string's "[]".
    for (const Case& c : cases)
        EXPECT_EQ(ScriptCommandIn(c.arguments), c.command)
            << "arguments: [" << (c.arguments ? c.arguments : "(none)") << "]";
    // A command word is no tray switch, nor the other way round.
    EXPECT_FALSE(StartsInTray("/mute"));
}
