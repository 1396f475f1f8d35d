// config.ini as the real Kestrune.exe reads and writes it across runs: the
// first start, a lock that survives a restart, every orderly way to end, the
// end of the user's session (also while loading), a configured device that
// is absent, and device names that the profile functions would change.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "sim/sim_mixer.h"
#include "tests/support/config_text.h"
#include "tests/support/kestrune_process.h"
#include "tests/support/message_boxes.h"
#include "tray/tray_icon.h"
#include "ui/controls.h"

namespace {

const int STEP_TIMEOUT_MS = 5000;

// The second device, with its volume held at 40 %.
const char HEADSET_AT_40[] = "[default]\r\nconfiguredLocks=1\r\n"
                             "[Lock 1]\r\ndeviceName=Headset Mic\r\nvolEnabled=true\r\n"
                             "volume=40\r\nmuteEnabled=false\r\nmute=false\r\n";
// The same after the mute lock has been switched on.
const char HEADSET_MUTE_LOCKED[] = "[default]\r\nconfiguredLocks=1\r\n"
                                   "[Lock 1]\r\ndeviceName=Headset Mic\r\nvolEnabled=true\r\n"
                                   "volume=40\r\nmuteEnabled=true\r\nmute=false\r\n";

class ConfigJourney : public ::testing::Test {
  protected:
    void SetUp() override {
        SimReset();
        SimAddDevice("Desk Microphone");
        SimAddDevice("Headset Mic");
        config_ = install_.File("config.ini");
    }

    std::string Config() { return ReadFileBytes(config_); }

    // Starts Kestrune and waits until its page shows the given tabs.
    HWND StartAndWaitForTabs(KestruneProcess& kestrune, const std::vector<std::string>& tabs) {
        if (!kestrune.Start(install_.Path()))
            return nullptr;
        HWND window = kestrune.WaitForMainWindow(START_TIMEOUT_MS);
        if (!window)
            return nullptr;
        LockPageView view;
        WaitUntil([&] { return ReadLockPage(window, &view) && view.tabs == tabs; },
                  STEP_TIMEOUT_MS);
        EXPECT_EQ(view.tabs, tabs);
        return window;
    }

    LockPageView Page(HWND window) {
        LockPageView view;
        EXPECT_TRUE(ReadLockPage(window, &view)) << "the page could not be read";
        return view;
    }

    // Clicks one of the page's check boxes as the user would; the click is
    // sent, so the program has handled it when this returns.
    void Click(HWND window, int id) {
        HWND box = FindControl(window, id, "Button");
        ASSERT_NE(box, nullptr) << "control " << id;
        LRESULT before = SendMessageA(box, BM_GETCHECK, 0, 0);
        SendMessageA(box, BM_CLICK, 0, 0);
        EXPECT_NE(SendMessageA(box, BM_GETCHECK, 0, 0), before) << "control " << id;
    }

    void ExpectCleanEnd(KestruneProcess& kestrune) {
        DWORD status = 99;
        ASSERT_TRUE(kestrune.WaitForExit(EXIT_TIMEOUT_MS, &status)) << "did not end";
        EXPECT_EQ(status, 0u);
    }

    InstallDir install_;
    std::string config_;
};

// Ends Kestrune by choosing "Exit" in its tray menu, opened by a right click
// on the icon: Up selects the last item, Enter chooses it.
void ExitFromTrayMenu(DWORD processId, HWND window) {
    PostMessageA(window, WM_TRAYICON, TRAY_ICON_ID, WM_RBUTTONDOWN);
    std::vector<HWND> menus;
    ASSERT_TRUE(WaitUntil([&] { return !(menus = TopWindowsOf(processId, "#32768")).empty(); },
                          STEP_TIMEOUT_MS))
        << "the tray menu did not open";
    PostMessageA(menus[0], WM_KEYDOWN, VK_UP, 0);
    PostMessageA(menus[0], WM_KEYDOWN, VK_RETURN, 0);
}

void CloseBox(DWORD, HWND window) {
    PostMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0);
}

// Alt+F4 typed on the keyboard while Kestrune has the focus.
void AltF4(DWORD, HWND window) {
    SetForegroundWindow(window);
    ASSERT_TRUE(WaitUntil([&] { return GetForegroundWindow() == window; }, STEP_TIMEOUT_MS));
    INPUT keys[4] = {};
    const WORD order[4] = {VK_MENU, VK_F4, VK_F4, VK_MENU};
    for (int i = 0; i < 4; ++i) {
        keys[i].type = INPUT_KEYBOARD;
        keys[i].ki.wVk = order[i];
        keys[i].ki.dwFlags = i < 2 ? 0 : KEYEVENTF_KEYUP;
    }
    EXPECT_EQ(SendInput(4, keys, sizeof(INPUT)), 4u);
}

} // namespace

TEST_F(ConfigJourney, FirstStartCreatesTheDefaultFileAndLoadsNothing) {
    ASSERT_FALSE(FileExists(config_));
    KestruneProcess kestrune;
    HWND window = StartAndWaitForTabs(kestrune, {"[ Welcome ]", "+"});
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return FileExists(config_); }, STEP_TIMEOUT_MS));
    EXPECT_EQ(Config(), DEFAULT_CONFIG_TEXT);
    EXPECT_TRUE(TopWindowsOf(kestrune.Id(), MESSAGE_BOX_CLASS).empty()) << "a message box came up";

    PostMessageA(window, WM_CLOSE, 0, 0);
    ExpectCleanEnd(kestrune);
    // The save writes the same count again: still no lock section.
    EXPECT_EQ(GetPrivateProfileIntA("default", "configuredLocks", -1, config_.c_str()), 0u);
    EXPECT_EQ(Config().find("[Lock"), std::string::npos) << Config();
}

TEST_F(ConfigJourney, LockChangedOnItsPageComesBackAfterARestart) {
    ASSERT_TRUE(WriteFileBytes(config_, HEADSET_AT_40));
    {
        KestruneProcess kestrune;
        HWND window = StartAndWaitForTabs(kestrune, {"Headset Mic", "+"});
        ASSERT_NE(window, nullptr);
        LockPageView page = Page(window);
        EXPECT_EQ(page.selectedTab, 0);
        EXPECT_EQ(page.slider, 40);
        EXPECT_EQ(page.volumeText, "40");
        EXPECT_EQ(page.volumeLock, BST_CHECKED);
        EXPECT_EQ(page.muteLock, BST_UNCHECKED);
        EXPECT_EQ(page.muted, BST_UNCHECKED);

        // Page Down on the slider moves it a page (4 %) up; then the volume
        // lock goes off and the device is muted and held muted.
        HWND slider = FindControl(window, IDC_VOLSLIDER, TRACKBAR_CLASSA);
        ASSERT_NE(slider, nullptr);
        PostMessageA(slider, WM_KEYDOWN, VK_NEXT, 0);
        PostMessageA(slider, WM_KEYUP, VK_NEXT, 0);
        EXPECT_TRUE(WaitUntil([&] { return Page(window).volumeText == "44"; }, STEP_TIMEOUT_MS));
        Click(window, IDC_VOLLOCK);
        Click(window, IDC_MUTELOCK);
        Click(window, IDC_MUTED);
        EXPECT_NE(SimGetMute(1), 0u);

        PostMessageA(window, WM_CLOSE, 0, 0);
        ExpectCleanEnd(kestrune);
    }
    EXPECT_EQ(Config(), "[default]\r\nconfiguredLocks=1\r\n"
                        "[Lock 1]\r\ndeviceName=Headset Mic\r\nvolEnabled=false\r\n"
                        "volume=44\r\nmuteEnabled=true\r\nmute=true\r\n");

    // Another program unmutes the device while Kestrune is not running.
    SimSetMute(1, 0);
    KestruneProcess kestrune;
    HWND window = StartAndWaitForTabs(kestrune, {"Headset Mic", "+"});
    ASSERT_NE(window, nullptr);
    LockPageView page = Page(window);
    EXPECT_EQ(page.selectedTab, 0);
    EXPECT_EQ(page.slider, 44);
    EXPECT_EQ(page.volumeText, "44");
    EXPECT_FALSE(page.sliderEnabled);
    EXPECT_EQ(page.volumeLock, BST_UNCHECKED);
    EXPECT_EQ(page.muteLock, BST_CHECKED);
    EXPECT_EQ(page.muted, BST_CHECKED);
    EXPECT_TRUE(page.mutedEnabled);
    // The restored mute lock holds the device muted again.
    EXPECT_TRUE(WaitUntil([] { return SimGetMute(1) != 0; }, STEP_TIMEOUT_MS));
    PostMessageA(window, WM_CLOSE, 0, 0);
    ExpectCleanEnd(kestrune);
}

TEST_F(ConfigJourney, ExitCloseBoxAndAltF4AllSaveAndEndWithStatusZero) {
    struct Way {
        const char* name;
        void (*end)(DWORD processId, HWND window);
    };
    const Way ways[] = {
        {"Exit in the tray menu", ExitFromTrayMenu},
        {"close box", CloseBox},
        {"Alt+F4", AltF4},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        ASSERT_TRUE(WriteFileBytes(config_, HEADSET_AT_40));
        KestruneProcess kestrune;
        HWND window = StartAndWaitForTabs(kestrune, {"Headset Mic", "+"});
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(WaitUntil([&] { return IconInTray(window); }, STEP_TIMEOUT_MS));
        // A change that only the save at the end can bring to the file.
        Click(window, IDC_MUTELOCK);
        way.end(kestrune.Id(), window);
        ExpectCleanEnd(kestrune);
        EXPECT_EQ(Config(), HEADSET_MUTE_LOCKED);
    }
}

TEST_F(ConfigJourney, EndOfSessionLeavesPendingChangesInTheFile) {
    ASSERT_TRUE(WriteFileBytes(config_, HEADSET_AT_40));
    KestruneProcess kestrune;
    HWND window = StartAndWaitForTabs(kestrune, {"Headset Mic", "+"});
    ASSERT_NE(window, nullptr);
    Click(window, IDC_MUTELOCK);

    DWORD_PTR answer = 0;
    ASSERT_TRUE(SendMessageTimeoutA(window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF,
                                    SMTO_ABORTIFHUNG, STEP_TIMEOUT_MS, &answer));
    EXPECT_NE(answer, 0u) << "refused the end of the session";
    // A session end that was called off saves nothing.
    ASSERT_TRUE(SendMessageTimeoutA(window, WM_ENDSESSION, FALSE, ENDSESSION_LOGOFF,
                                    SMTO_ABORTIFHUNG, STEP_TIMEOUT_MS, &answer));
    EXPECT_EQ(Config(), HEADSET_AT_40);

    ASSERT_TRUE(SendMessageTimeoutA(window, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF,
                                    SMTO_ABORTIFHUNG, STEP_TIMEOUT_MS, &answer));
    EXPECT_EQ(Config(), HEADSET_MUTE_LOCKED);
    // The system then ends the process without any further message; what was
    // saved stays.
    EXPECT_TRUE(IsWindow(window));
}

// A headset that is not plugged in at one start: its lock is reported and
// waits in a tab of its own, is saved after the connected device's lock, and
// is back holding the headset at the next start with the headset present.
TEST_F(ConfigJourney, LockOfADeviceThatIsAbsentIsReportedKeptAndBackWithTheDevice) {
    const char* const headsetLock = "[Lock 2]\r\ndeviceName=USB Headset\r\nvolEnabled=true\r\n"
                                    "volume=30\r\nmuteEnabled=true\r\nmute=true\r\n";
    ASSERT_TRUE(WriteFileBytes(config_, std::string("[default]\r\nconfiguredLocks=2\r\n"
                                                    "[Lock 1]\r\ndeviceName=USB Headset\r\n"
                                                    "volEnabled=true\r\nvolume=30\r\n"
                                                    "muteEnabled=true\r\nmute=true\r\n") +
                                            "[Lock 2]\r\ndeviceName=Desk Microphone\r\n"));
    {
        KestruneProcess kestrune;
        ASSERT_TRUE(kestrune.Start(install_.Path()));
        SeenBox box;
        ASSERT_TRUE(CloseNextMessageBox(kestrune.Id(), START_TIMEOUT_MS, &box)) << "no error box";
        EXPECT_EQ(box.caption, "Kestrune -- Error");
        EXPECT_EQ(box.text, "Previously configured device not found!\r\n\"USB Headset\"");

        HWND window = kestrune.WaitForMainWindow(START_TIMEOUT_MS);
        ASSERT_NE(window, nullptr);
        LockPageView page;
        EXPECT_TRUE(WaitUntil(
            [&] {
                return ReadLockPage(window, &page) && page.tabs.size() == 3 && page.slider == 100;
            },
            STEP_TIMEOUT_MS));
        EXPECT_EQ(page.tabs, (std::vector<std::string>{"USB Headset", "Desk Microphone", "+"}));
        // Its section holds only the name: the volume lock is on by default,
        // the mute lock off.
        EXPECT_EQ(page.volumeLock, BST_CHECKED);
        EXPECT_EQ(page.muteLock, BST_UNCHECKED);
        EXPECT_TRUE(WaitUntil([] { return SimGetVolume(0) == 65535; }, STEP_TIMEOUT_MS));
        EXPECT_TRUE(TopWindowsOf(kestrune.Id(), MESSAGE_BOX_CLASS).empty())
            << "a second box came up";

        PostMessageA(window, WM_CLOSE, 0, 0);
        ExpectCleanEnd(kestrune);
    }
    // The connected device's lock first, then the waiting one, with all its
    // values.
    EXPECT_EQ(Config(), std::string("[default]\r\nconfiguredLocks=2\r\n"
                                    "[Lock 1]\r\ndeviceName=Desk Microphone\r\nvolEnabled=true\r\n"
                                    "volume=100\r\nmuteEnabled=false\r\nmute=false\r\n") +
                            headsetLock);

    // Plugged in again: its lock holds at the next start.
    SimAddDevice("USB Headset");
    KestruneProcess kestrune;
    HWND window = StartAndWaitForTabs(kestrune, {"Desk Microphone", "USB Headset", "+"});
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(
        WaitUntil([] { return SimGetVolume(2) == 19690 && SimGetMute(2) != 0; }, STEP_TIMEOUT_MS));
    EXPECT_TRUE(TopWindowsOf(kestrune.Id(), MESSAGE_BOX_CLASS).empty()) << "a box came up";
    PostMessageA(window, WM_CLOSE, 0, 0);
    ExpectCleanEnd(kestrune);
}

// The profile functions strip blanks at the ends of a value and a pair of
// quotes around it: such names are written so that they read back as they
// are, and their locks come back.
TEST_F(ConfigJourney, NamesWithBlanksOrQuotesAtTheirEndsComeBack) {
    SimReset();
    const char* const names[] = {" Leading Blank", "Cut at thirty-one characters ", "\"Quoted\"",
                                 "Plain Mic"};
    for (const char* name : names)
        SimAddDevice(name);
    {
        KestruneProcess kestrune;
        HWND window = StartAndWaitForTabs(kestrune, {"[ Welcome ]", "+"});
        ASSERT_NE(window, nullptr);
        // As the picker adds them.
        for (LPARAM device = 0; device < 4; ++device)
            PostMessageA(window, WM_ADDLOCK, 0, device);
        LockPageView page;
        EXPECT_TRUE(WaitUntil([&] { return ReadLockPage(window, &page) && page.tabs.size() == 5; },
                              STEP_TIMEOUT_MS));
        PostMessageA(window, WM_CLOSE, 0, 0);
        ExpectCleanEnd(kestrune);
    }
    std::string file = Config();
    for (const char* line :
         {"deviceName=\" Leading Blank\"\r\n", "deviceName=\"Cut at thirty-one characters \"\r\n",
          "deviceName=\"\"Quoted\"\"\r\n", "deviceName=Plain Mic\r\n"})
        EXPECT_NE(file.find(line), std::string::npos) << line << " not in\n" << file;

    KestruneProcess kestrune;
    HWND window = StartAndWaitForTabs(kestrune, {" Leading Blank", "Cut at thirty-one characters ",
                                                 "\"Quoted\"", "Plain Mic", "+"});
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(TopWindowsOf(kestrune.Id(), MESSAGE_BOX_CLASS).empty()) << "a name was not found";
    PostMessageA(window, WM_CLOSE, 0, 0);
    ExpectCleanEnd(kestrune);
}

// The session ends while a box of the load is open: the locks not loaded
// yet must not be lost, so the file stays as it is; once loading is done,
// the session end saves as always.
TEST_F(ConfigJourney, SessionEndWhileLoadingLosesNoLock) {
    const std::string original = "[default]\r\nconfiguredLocks=3\r\n"
                                 "[Lock 1]\r\ndeviceName=Desk Microphone\r\n"
                                 "[Lock 2]\r\ndeviceName=USB Headset\r\n"
                                 "[Lock 3]\r\ndeviceName=Headset Mic\r\nvolume=40\r\n";
    ASSERT_TRUE(WriteFileBytes(config_, original));
    KestruneProcess kestrune;
    ASSERT_TRUE(kestrune.Start(install_.Path()));
    HWND box = WaitForMessageBox(kestrune.Id(), START_TIMEOUT_MS);
    ASSERT_NE(box, nullptr) << "no box for the absent device";
    HWND window = kestrune.WaitForMainWindow(START_TIMEOUT_MS);
    ASSERT_NE(window, nullptr);

    DWORD_PTR answer = 0;
    ASSERT_TRUE(SendMessageTimeoutA(window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF,
                                    SMTO_ABORTIFHUNG, STEP_TIMEOUT_MS, &answer));
    ASSERT_TRUE(SendMessageTimeoutA(window, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF,
                                    SMTO_ABORTIFHUNG, STEP_TIMEOUT_MS, &answer));
    EXPECT_EQ(Config(), original) << "saved while loading";

    // The session goes on after all: loading finishes, and a later session
    // end saves every lock, the waiting one last.
    SeenBox seen = AnswerMessageBox(box);
    EXPECT_EQ(seen.text, "Previously configured device not found!\r\n\"USB Headset\"");
    LockPageView page;
    EXPECT_TRUE(WaitUntil([&] { return ReadLockPage(window, &page) && page.tabs.size() == 4; },
                          STEP_TIMEOUT_MS));
    EXPECT_EQ(page.tabs,
              (std::vector<std::string>{"Desk Microphone", "USB Headset", "Headset Mic", "+"}));
    ASSERT_TRUE(SendMessageTimeoutA(window, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF,
                                    SMTO_ABORTIFHUNG, STEP_TIMEOUT_MS, &answer));
    EXPECT_EQ(GetPrivateProfileIntA("default", "configuredLocks", -1, config_.c_str()), 3u);
    const char* const saved[] = {"Desk Microphone", "Headset Mic", "USB Headset"};
    for (int n = 1; n <= 3; ++n) {
        char name[64] = "";
        GetPrivateProfileStringA(("Lock " + std::to_string(n)).c_str(), "deviceName", "", name,
                                 sizeof name, config_.c_str());
        EXPECT_STREQ(name, saved[n - 1]) << "Lock " << n;
    }
    PostMessageA(window, WM_CLOSE, 0, 0);
    ExpectCleanEnd(kestrune);
}
