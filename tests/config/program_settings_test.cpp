// The program's own settings in section "default": the keys' rules, how a
// stored key is read, the talk key, and the mute indicator's key.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <string>

#include "config/program_settings.h"
#include "tests/support/captured_output.h"
#include "tests/support/config_text.h"
#include "tests/support/file_bytes.h"
#include "tests/support/wide_paths.h"

namespace {

// Packs a key the way the hot key control does: modifier flags in the high byte, key code in the
// low byte. Key(HOTKEYF_CONTROL, 'M') is 2 << 8 | 0x4D = 0x24D = 589. Codes must stay below 0x80:
// where char is signed, a higher one would be sign-extended and set every modifier bit.
WORD Key(BYTE modifiers, char key) {
    return static_cast<WORD>(modifiers << 8 | key);
}

TEST(ProgramSettings, AKeyNeedsCtrlOrAltAndIsWrittenAsANumber) {
    // What decides is whether the Ctrl or the Alt bit is set. Shift and HOTKEYF_EXT do not count,
    // so 0x974 (Shift, extended, F5) is refused, while 0xFFFF passes because it has both bits.
    // Zero passes as well, as it stands for no key.
    struct Allowed {
        WORD key;
        bool allowed;
    } keys[] = {
        {0, true}, // no key: off
        {Key(0, 'M'), false},
        {Key(HOTKEYF_SHIFT, 'M'), false},
        {Key(HOTKEYF_SHIFT | HOTKEYF_EXT, VK_F5), false},
        {Key(HOTKEYF_CONTROL, 'M'), true},
        {Key(HOTKEYF_ALT, 'M'), true},
        {Key(HOTKEYF_ALT | HOTKEYF_SHIFT, 'M'), true},
        {DEFAULT_MUTE_HOTKEY, true},
        {0xFFFF, true},
    };
    for (const Allowed& k : keys)
        EXPECT_EQ(HotkeyIsAllowed(k.key), k.allowed) << k.key;

    // The whole text has to be a decimal number that fits a WORD: 65535 is the last one read, and
    // a sign, a leading space or trailing letters make the parse fail. Parsing applies no modifier
    // rule, so 77, a plain M, is still read here.
    struct Parsed {
        const wchar_t* text;
        bool read;
        WORD key;
    } texts[] = {{L"", false, 0},         {L"0", true, 0},      {L"77", true, 77},
                 {L"65535", true, 65535}, {L"65536", false, 0}, {L"12a", false, 0},
                 {L"-1", false, 0},       {L" 77", false, 0}};
    for (const Parsed& t : texts) {
        WORD key = 0;
        EXPECT_EQ(ParseHotkey(t.text, &key), t.read) << Ansi(t.text);
        // On failure only the return value is checked, so the 0 in the failing rows says nothing
        // about what ParseHotkey leaves in key.
        if (t.read) {
            EXPECT_EQ(key, t.key) << Ansi(t.text);
        }
    }
}

// 0x74D is 1869: modifiers 7 (Shift 1 + Ctrl 2 + Alt 4) over 0x4D, the letter M. A stored 0 must
// stay 0, because it means the key was turned off, which differs from text that cannot be read.
TEST(ProgramSettings, TheStoredKeyIsReadAsANumberAndAnyOtherTextGivesTheDefault) {
    EXPECT_EQ(DEFAULT_MUTE_HOTKEY, 0x74D) << "Ctrl+Alt+Shift+M";
    struct Case {
        const wchar_t* text;
        WORD key;
    } cases[] = {{L"", DEFAULT_MUTE_HOTKEY},
                 {L"0", 0},
                 {L"1869", 1869},
                 {L"65535", 65535},
                 {L"65536", DEFAULT_MUTE_HOTKEY},
                 {L"12a", DEFAULT_MUTE_HOTKEY},
                 {L"-1", DEFAULT_MUTE_HOTKEY}};
    for (const Case& c : cases)
        EXPECT_EQ(ParseMuteHotkey(c.text), c.key) << static_cast<int>(c.key);
}

TEST(ProgramSettings, AStoredKeyWithoutCtrlOrAltCountsAsNotSetWithOneLine) {
    char temp[MAX_PATH] = "";
    GetTempPathA(sizeof temp, temp);
    const std::string path =
        std::string(temp) + "kestrune-settings-" + std::to_string(GetCurrentProcessId()) + ".ini";
    // Two ways to end at the default: a readable number that breaks the modifier rule gives a line
    // of output, whereas unreadable text or an absent key gives none. 333 is 0x14D, Shift+M; 589
    // is 0x24D, Ctrl+M; 1101 is 0x44D, Alt+M.
    struct Case {
        std::string stored; // the line in section "default", if any
        WORD read;
        std::string said;
    } cases[] = {
        {"muteHotkey=77", DEFAULT_MUTE_HOTKEY,
         "muteHotkey=77 in config.ini has neither Ctrl nor Alt: the default key is used\r\n"},
        {"muteHotkey=333", DEFAULT_MUTE_HOTKEY, // Shift+M
         "muteHotkey=333 in config.ini has neither Ctrl nor Alt: the default key is used\r\n"},
        {"muteHotkey=589", Key(HOTKEYF_CONTROL, 'M'), ""},
        {"muteHotkey=1101", Key(HOTKEYF_ALT, 'M'), ""},
        {"muteHotkey=0", 0, ""},
        {"muteHotkey=M", DEFAULT_MUTE_HOTKEY, ""},
        {"", DEFAULT_MUTE_HOTKEY, ""},
    };
    for (const Case& c : cases) {
        const std::string content =
            "[default]\r\nconfiguredLocks=0\r\n" + (c.stored.empty() ? "" : c.stored + "\r\n");
        ASSERT_TRUE(WriteFileBytes(path, content));
        // Starts from values that no case expects, with the flags set, so a field the read leaves
        // alone shows up as a failure. The values go by position and depend on the order of the
        // struct's fields.
        programSettings = {0x1234, true, true, true, true, true, 0x1234, true};
        // Made anew for each case and before the read, so that the text compared below belongs to
        // this case alone.
        CapturedOutput output;
        ReadProgramSettings(Wide(path).c_str());
        EXPECT_EQ(programSettings.muteHotkey, c.read) << c.stored;
        EXPECT_EQ(output.Text(), c.said) << c.stored;
        EXPECT_FALSE(programSettings.muteHotkeyChanged) << c.stored;
        // Not changed by the user: the file keeps what it held.
        WriteProgramSettings(Wide(path).c_str());
        // Compared byte for byte, so even a refused muteHotkey=77 stays in the file, although the
        // default is in use in memory.
        EXPECT_EQ(ReadFileBytes(path), content) << c.stored;
    }
    DeleteFileA(path.c_str());
}

// A config.ini of its own, removed at the end.
class ProgramSettingsFile : public ::testing::Test {
  protected:
    // The process id keeps test processes running at the same time off each other's file.
    // GetTempPathA ends its result with a backslash, so the name is appended directly. The
    // settings are a global that outlives a test, hence the reset.
    void SetUp() override {
        char temp[MAX_PATH] = "";
        GetTempPathA(sizeof temp, temp);
        path_ = std::string(temp) + "kestrune-settings-" + std::to_string(GetCurrentProcessId()) +
                ".ini";
        programSettings = {};
    }
    void TearDown() override { DeleteFileA(path_.c_str()); }
    // A failed ASSERT_TRUE leaves only this helper, not the test that called it, so the test goes
    // on without the read.
    void Read(const std::string& bytes) {
        ASSERT_TRUE(WriteFileBytes(path_, bytes));
        ReadProgramSettings(Wide(path_).c_str());
    }
    void Write() { WriteProgramSettings(Wide(path_).c_str()); }

    std::string path_;
};

TEST_F(ProgramSettingsFile, TheIndicatorIsOnOnlyForTrueInSectionDefault) {
    // Case does not matter, and "True, please" still counts as true, but 1 and yes do not. The
    // same line under [Lock 1] has no effect.
    struct Case {
        const char* text;
        bool on;
    } cases[] = {
        {"[default]\r\nconfiguredLocks=0\r\n", false},
        {"[default]\r\nindicator=true\r\n", true},
        {"[default]\r\nindicator=TRUE\r\n", true},
        {"[default]\r\nindicator=True, please\r\n", true},
        {"[default]\r\nindicator=1\r\n", false},
        {"[default]\r\nindicator=yes\r\n", false},
        {"[default]\r\nindicator=\r\n", false},
        {"[Lock 1]\r\nindicator=true\r\n", false},
    };
    for (const Case& c : cases) {
        // Begins with the opposite of the expected value, so a read that does nothing cannot pass.
        programSettings.indicator = !c.on;
        programSettings.indicatorChanged = true;
        Read(c.text);
        EXPECT_EQ(programSettings.indicator, c.on) << c.text;
        EXPECT_FALSE(programSettings.indicatorChanged) << "a read changes nothing to save";
    }
}

TEST_F(ProgramSettingsFile, TheIndicatorIsWrittenOnlyWhileOnAndOnlyOnceSwitched) {
    Read(DEFAULT_CONFIG_TEXT);
    Write();
    EXPECT_EQ(ReadFileBytes(path_), DEFAULT_CONFIG_TEXT) << "never switched: nothing written";

    programSettings.indicator = true;
    programSettings.indicatorChanged = true;
    Write();
    std::string on = ReadFileBytes(path_);
    // Position 0 pins the place as well: the new line follows configuredLocks inside [default], at
    // the very start of the file.
    EXPECT_EQ(on.find("[default]\r\nconfiguredLocks=0\r\nindicator=true\r\n"), 0u) << on;
    Read(on);
    EXPECT_TRUE(programSettings.indicator);

    // Switched off: the key goes.
    programSettings.indicator = false;
    // Has to be set again, since the read above cleared it and an unchanged setting is not
    // written.
    programSettings.indicatorChanged = true;
    Write();
    std::string off = ReadFileBytes(path_);
    EXPECT_EQ(off.find("indicator"), std::string::npos) << off;
    EXPECT_EQ(off.find("[default]\r\nconfiguredLocks=0\r\n"), 0u) << off;
}

TEST_F(ProgramSettingsFile, TheTalkKeyIsOffUntilSetThenWrittenAndReadBackAndNeedsCtrlOrAlt) {
    Read(DEFAULT_CONFIG_TEXT);
    EXPECT_EQ(programSettings.talkHotkey, 0);
    Write();
    EXPECT_EQ(ReadFileBytes(path_), DEFAULT_CONFIG_TEXT) << "never set: nothing written";

    // 0x654, written to the file as 1620: modifiers 6 (Ctrl 2 + Alt 4) over 0x54, the letter T.
    const WORD ctrlAltT = Key(HOTKEYF_CONTROL | HOTKEYF_ALT, 'T');
    programSettings.talkHotkey = ctrlAltT;
    programSettings.talkHotkeyChanged = true;
    Write();
    std::string set = ReadFileBytes(path_);
    EXPECT_EQ(set.find("[default]\r\nconfiguredLocks=0\r\ntalkHotkey=" + std::to_string(ctrlAltT) +
                       "\r\n"),
              0u)
        << set;
    EXPECT_EQ(set.find("muteHotkey"), std::string::npos) << "the mute key was not changed";
    // Clears the key set above, so the value checked next can only come from the file.
    programSettings = {};
    Read(set);
    EXPECT_EQ(programSettings.talkHotkey, ctrlAltT);
    EXPECT_EQ(programSettings.muteHotkey, DEFAULT_MUTE_HOTKEY);
    EXPECT_FALSE(programSettings.talkHotkeyChanged);

    // Unlike the mute key, the talk key falls back to 0, no key, so the message differs too. 340
    // is 0x154, Shift+T, and is refused with a line; 596 is 0x254, Ctrl+T, and is kept; the text T
    // is dropped silently.
    struct Case {
        std::string stored;
        WORD read;
        std::string said;
    } cases[] = {
        {"talkHotkey=84", 0, // T alone
         "talkHotkey=84 in config.ini has neither Ctrl nor Alt: no key is used\r\n"},
        {"talkHotkey=340", 0, // Shift+T
         "talkHotkey=340 in config.ini has neither Ctrl nor Alt: no key is used\r\n"},
        {"talkHotkey=596", Key(HOTKEYF_CONTROL, 'T'), ""},
        {"talkHotkey=T", 0, ""},
        {"talkHotkey=0", 0, ""},
    };
    for (const Case& c : cases) {
        // A nonzero start value, so the cases that expect 0 prove that the read resets the key.
        programSettings.talkHotkey = 0x1234;
        CapturedOutput output;
        Read("[default]\r\nconfiguredLocks=0\r\n" + c.stored + "\r\n");
        EXPECT_EQ(programSettings.talkHotkey, c.read) << c.stored;
        EXPECT_EQ(programSettings.muteHotkey, DEFAULT_MUTE_HOTKEY) << c.stored;
        EXPECT_EQ(output.Text(), c.said) << c.stored;
    }
}

} // namespace
