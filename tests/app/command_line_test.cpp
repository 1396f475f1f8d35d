#include <gtest/gtest.h>

#include "app/command_line.h"

// The command line as Windows hands it to WinMain: the arguments only, as
// typed, with blanks (spaces or tabs) between them.
TEST(CommandLine, StartsInTrayOnlyForTheTraySwitchAsAWholeArgument) {
    struct Case {
        const char* arguments;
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
    for (const Case& c : cases)
        EXPECT_EQ(StartsInTray(c.arguments), c.inTray) << "arguments: [" << c.arguments << "]";
}

TEST(CommandLine, NoArgumentsAtAllStartsWithTheWindow) {
    EXPECT_FALSE(StartsInTray(nullptr));
}
