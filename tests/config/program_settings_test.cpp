// The program's own settings in section "default", read from and written to
// a file of their own: the mute indicator's key.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "config/program_settings.h"
#include "tests/support/config_text.h"
#include "tests/support/file_bytes.h"
#include "tests/support/wide_paths.h"

namespace {

// A config.ini of its own, removed at the end.
class ProgramSettingsFile : public ::testing::Test {
  protected:
    void SetUp() override {
        char temp[MAX_PATH] = "";
        GetTempPathA(sizeof temp, temp);
        path_ = std::string(temp) + "kestrune-settings-" + std::to_string(GetCurrentProcessId()) +
                ".ini";
        programSettings = {};
    }
    void TearDown() override { DeleteFileA(path_.c_str()); }
    void Read(const std::string& bytes) {
        ASSERT_TRUE(WriteFileBytes(path_, bytes));
        ReadProgramSettings(Wide(path_).c_str());
    }
    void Write() { WriteProgramSettings(Wide(path_).c_str()); }

    std::string path_;
};

TEST_F(ProgramSettingsFile, TheIndicatorIsOnOnlyForTrueInSectionDefault) {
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
    EXPECT_EQ(on.find("[default]\r\nconfiguredLocks=0\r\nindicator=true\r\n"), 0u) << on;
    Read(on);
    EXPECT_TRUE(programSettings.indicator);

    // Switched off: the key goes.
    programSettings.indicator = false;
    programSettings.indicatorChanged = true;
    Write();
    std::string off = ReadFileBytes(path_);
    EXPECT_EQ(off.find("indicator"), std::string::npos) << off;
    EXPECT_EQ(off.find("[default]\r\nconfiguredLocks=0\r\n"), 0u) << off;
}

} // namespace
