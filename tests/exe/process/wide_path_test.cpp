// Kestrune.exe installed in a folder whose name the ANSI code page cannot
// hold, as it is under the profile folder of a user with such a name: it
// creates, loads and saves the config.ini beside it.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "sim/sim_mixer.h"
#include "tests/support/kestrune_process.h"
#include "tests/support/own_directory.h"
#include "tests/support/wide_paths.h"

namespace {

const int START_TIMEOUT_MS = 20000;
const int STEP_TIMEOUT_MS = 5000;

const wchar_t* const INSTALLED_FILES[] = {L"Kestrune.exe", L"winmm.dll"};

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

        wchar_t temp[MAX_PATH] = L"";
        GetTempPathW(MAX_PATH, temp);
        directory_ = temp + std::wstring(L"kestrune-") + std::to_wstring(GetCurrentProcessId()) +
                     L" " + NON_ANSI_NAME;
        ASSERT_TRUE(CreateDirectoryW(directory_.c_str(), nullptr));
        for (const wchar_t* file : INSTALLED_FILES)
            ASSERT_TRUE(CopyFileW((Wide(OwnDirectory()) + L"\\" + file).c_str(),
                                  (directory_ + L"\\" + file).c_str(), FALSE));
        config_ = directory_ + L"\\config.ini";

        char output[MAX_PATH] = "";
        GetTempPathA(sizeof output, output);
        outputPath_ =
            output + std::string("kestrune-wide-") + std::to_string(GetCurrentProcessId()) + ".txt";
    }

    void TearDown() override {
        if (process_.hProcess) {
            if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) {
                TerminateProcess(process_.hProcess, 1);
                WaitForSingleObject(process_.hProcess, EXIT_TIMEOUT_MS);
            }
            CloseHandle(process_.hProcess);
            CloseHandle(process_.hThread);
        }
        if (directory_.empty())
            return;
        DeleteFileW(config_.c_str());
        for (const wchar_t* file : INSTALLED_FILES)
            DeleteFileW((directory_ + L"\\" + file).c_str());
        RemoveDirectoryW(directory_.c_str());
        DeleteFileA(outputPath_.c_str());
    }

    // Starts Kestrune by its wide name, as the shell does, with its standard
    // output in a file; returns its main window once it is shown.
    HWND Start() {
        SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
        HANDLE output = CreateFileA(outputPath_.c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                                    &inheritable, CREATE_ALWAYS, 0, nullptr);
        if (output == INVALID_HANDLE_VALUE)
            return nullptr;
        STARTUPINFOW startup = {};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
        startup.hStdOutput = output;
        startup.hStdError = output;
        std::wstring exe = directory_ + L"\\Kestrune.exe";
        std::wstring commandLine = L"\"" + exe + L"\"";
        BOOL started = CreateProcessW(exe.c_str(), &commandLine[0], nullptr, nullptr, TRUE, 0,
                                      nullptr, directory_.c_str(), &startup, &process_);
        CloseHandle(output);
        if (!started) {
            process_ = {};
            return nullptr;
        }
        HWND window = nullptr;
        WaitUntil(
            [&] {
                window = FindWindowA("Kestrune", nullptr);
                DWORD owner = 0;
                return window && GetWindowThreadProcessId(window, &owner) &&
                       owner == process_.dwProcessId && IsWindowVisible(window);
            },
            START_TIMEOUT_MS);
        return window;
    }

    std::vector<std::string> TabsOnceShown(HWND window, const std::vector<std::string>& tabs) {
        LockPageView view;
        WaitUntil([&] { return ReadLockPage(window, &view) && view.tabs == tabs; },
                  STEP_TIMEOUT_MS);
        return view.tabs;
    }

    // Closes the window and waits for the orderly end.
    void Close(HWND window) {
        PostMessageA(window, WM_CLOSE, 0, 0);
        ASSERT_EQ(WaitForSingleObject(process_.hProcess, EXIT_TIMEOUT_MS), WAIT_OBJECT_0)
            << "did not end";
        DWORD status = 99;
        GetExitCodeProcess(process_.hProcess, &status);
        EXPECT_EQ(status, 0u);
    }

    std::string Output() { return ReadFileBytes(outputPath_); }

    std::wstring directory_;
    std::wstring config_;
    std::string outputPath_;
    PROCESS_INFORMATION process_ = {};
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
