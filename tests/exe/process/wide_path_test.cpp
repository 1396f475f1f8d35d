// Kestrune.exe installed in a folder whose name the ANSI code page cannot
// hold, as it is under the profile folder of a user with such a name: it
// creates, loads and saves the config.ini beside it.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "sim/sim_mixer.h"
#include "tests/support/kestrune_process.h"
#include "tests/support/wide_paths.h"

namespace {

const int STEP_TIMEOUT_MS = 5000;

// A name with a byte above 127 in code page 1252 ("Mikrofon" and a-umlaut).
const char UMLAUT_MIC[] = "Mikrofon \xE4";

class WideFolder : public ::testing::Test {
  protected:
    void SetUp() override {
        SimReset();
        SimAddDevice("Desk Microphone");
        SimAddDevice(UMLAUT_MIC);

        ASSERT_FALSE(HeldByAnsiCodePage(NON_ANSI_NAME))
            << "this system's ANSI code page holds the folder's name: nothing to show";
        ASSERT_TRUE(install_.Made());
    }

    // Starts Kestrune by its wide name, as the shell does; returns its main
    // window once it is shown.
    HWND Start() {
        if (!kestrune_.Start(install_.WidePath()))
            return nullptr;
        return kestrune_.WaitForMainWindow(START_TIMEOUT_MS);
    }

    std::vector<std::string> TabsOnceShown(HWND window, const std::vector<std::string>& tabs) {
        LockPageView view;
        WaitUntil([&] { return ReadLockPage(window, &view) && view.tabs == tabs; },
                  STEP_TIMEOUT_MS);
        return view.tabs;
    }

    // Closes the window and waits for the orderly end.
    void Close(HWND window) {
        DWORD status = 99;
        ASSERT_TRUE(kestrune_.CloseAndWait(window, &status)) << "did not end";
        EXPECT_EQ(status, 0u);
    }

    std::string Output() { return kestrune_.Output(); }

    InstallDir install_{L" " + std::wstring(NON_ANSI_NAME)};
    const std::wstring config_ = install_.WideFile(L"config.ini");
    KestruneProcess kestrune_;
};

} // namespace

TEST_F(WideFolder, FirstStartCreatesTheDefaultFileThere) {
    HWND window = Start();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(WaitUntil([&] { return ReadFileBytes(config_) != MISSING_FILE; }, STEP_TIMEOUT_MS));
    EXPECT_EQ(ReadFileBytes(config_), "[default]\r\nconfiguredLocks=0\r\n\r\n");
    Close(window);
    EXPECT_EQ(Output().find("Error creating config file!"), std::string::npos) << Output();
}

TEST_F(WideFolder, LockLoadsAndIsSavedByteForByte) {
    // Saved, the lock gains the keys it lacks, after those it has.
    ASSERT_TRUE(WriteFileBytes(config_, "[default]\r\nconfiguredLocks=1\r\n"
                                        "[Lock 1]\r\ndeviceName=Mikrofon \xE4\r\nvolume=40\r\n"));
    HWND window = Start();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(TabsOnceShown(window, {UMLAUT_MIC, "+"}),
              (std::vector<std::string>{UMLAUT_MIC, "+"}));
    Close(window);

    EXPECT_EQ(ReadFileBytes(config_), "[default]\r\nconfiguredLocks=1\r\n"
                                      "[Lock 1]\r\ndeviceName=Mikrofon \xE4\r\nvolume=40\r\n"
                                      "volEnabled=true\r\nmuteEnabled=false\r\nmute=false\r\n");
    EXPECT_EQ(Output().find("Error creating config file!"), std::string::npos) << Output();
}
