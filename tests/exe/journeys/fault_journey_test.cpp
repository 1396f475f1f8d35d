// Journeys through what goes wrong on real machines: a device whose mixer
// will not open, a configured device that is gone, two microphones of the
// same make. Driven with real input like the user journeys.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "core/device_lock.h"
#include "sim/sim_mixer.h"
#include "tests/support/fresh_install.h"
#include "tests/support/kestrune_windows.h"
#include "tests/support/message_boxes.h"
#include "tests/support/sim_log.h"

namespace {

const char DESK_MIC[] = "Desk Microphone";
const char HEADSET_MIC[] = "USB Headset Mic";
const char TWIN_MIC[] = "USB Microphone";
// How long the program is left running to see whether it floods its output.
const int QUIET_WATCH_MS = 2000;

// How many whole lines (ending in CR LF) the text holds.
int CountLines(const std::string& text) {
    int lines = 0;
    for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2))
        ++lines;
    return lines;
}

// Dismisses a message box with a click on its OK button.
bool ClickOk(HWND box) {
    HWND ok = GetDlgItem(box, IDOK);
    if (!ok)
        return false;
    ClickControl(ok);
    return WaitUntil([&] { return !IsWindow(box) || !IsWindowVisible(box); });
}

// Mixer calls that a process made on a device since the log mark.
// The calls on a device's mixer and controls; the device watch's looks,
// which name every device by number (and retry a lock that did not open),
// are not counted.
int CallsOn(int device, DWORD processId, unsigned long long mark) {
    int calls = 0;
    for (const SimEvent& event : SimEventsSince(mark))
        calls += event.processId == processId && event.device == device &&
                 event.call != SIM_CALL_GET_NUM_DEVS && event.call != SIM_CALL_GET_LINE_INFO &&
                 event.call != SIM_CALL_GET_ID;
    return calls;
}

class FaultJourney : public FreshInstall {
  protected:
    // Ends the program with Alt+F4 on its window, expecting status 0.
    void EndWithAltF4(KestruneProcess& kestrune, HWND window) {
        // A click on the empty end of the tab strip gives the window the
        // keyboard, as a user's would, without touching any control.
        HWND tabs = FindControl(window, IDC_TABS);
        RECT last = TabScreenRect(tabs, TabCount(tabs) - 1);
        RECT outer = ScreenRectOf(window);
        ClickAt({(last.right + outer.right) / 2, (last.top + last.bottom) / 2});
        ASSERT_TRUE(WaitUntil([&] { return GetForegroundWindow() == window; }));
        PressChord({VK_MENU}, VK_F4);
        DWORD status = 99;
        ASSERT_TRUE(kestrune.WaitForExit(EXIT_TIMEOUT_MS, &status)) << "Alt+F4 did not end it";
        EXPECT_EQ(status, 0u);
    }
};

} // namespace

TEST_F(FaultJourney, AMixerThatWillNotOpenKeepsItsTabAndTheProgramRunsQuietly) {
    SimAddDevice(DESK_MIC);
    SimAddDevice(HEADSET_MIC);
    SimSetVolume(0, 20000);
    SimSetFault(1, SIM_FAULT_OPEN, MMSYSERR_ALLOCATED);

    KestruneProcess kestrune;
    HWND window = Start(kestrune);
    ASSERT_NE(window, nullptr);
    MainControls main = FindMainControls(window);
    ASSERT_TRUE(WaitUntil([&] { return FileExists(config_); }));
    unsigned long long mark = SimLogEnd();

    std::string failure;
    ASSERT_TRUE(AddLockWithThePicker(main, kestrune.Id(), 1, &failure)) << failure;
    EXPECT_TRUE(WaitUntil([&] { return TabTexts(main.tabs) == Strip({HEADSET_MIC, "+"}); }));
    EXPECT_EQ(TabTexts(main.tabs), Strip({HEADSET_MIC, "+"}));
    EXPECT_TRUE(IsWindowVisible(main.volumeGroup));

    // Work the page as a user would: nothing reaches any device.
    ClickControl(main.volumeLock);
    ASSERT_TRUE(WaitUntil([&] { return IsChecked(main.volumeLock); }));
    DragSliderTo(main, 80);
    ClickControl(main.muteLock);
    ClickControl(main.muted);
    ASSERT_TRUE(WaitUntil([&] { return IsChecked(main.muted); }));

    // Loop passes go by: one line for the failed open, and no more.
    std::string before = kestrune.Output();
    Sleep(QUIET_WATCH_MS);
    std::string after = kestrune.Output();
    EXPECT_EQ(after, before) << "lines kept coming while the program idled";
    const char openFailed[] = "Failed to open mixer for  1: 0x4\r\n";
    size_t at = after.find(openFailed);
    ASSERT_NE(at, std::string::npos) << after;
    EXPECT_EQ(after.find(openFailed, at + 1), std::string::npos) << after;
    EXPECT_LE(CountLines(after), 6) << after;

    // A lock without a mixer must not reach device 0 through a null handle.
    EXPECT_EQ(CallsOn(0, kestrune.Id(), mark), 0);
    EXPECT_EQ(SimGetVolume(0), 20000u);
    EXPECT_EQ(SimGetMute(0), 0u);
    EXPECT_EQ(SimGetMute(1), 0u);

    DWORD status = 99;
    EXPECT_FALSE(kestrune.WaitForExit(0, &status)) << "the program ended";
    int held = static_cast<int>(SendMessageA(main.slider, TBM_GETPOS, 0, 0));
    EndWithAltF4(kestrune, window);
    // The tab stayed, so the lock is kept for the next start.
    EXPECT_EQ(ReadFileBytes(config_), ConfigText({{HEADSET_MIC, true, held, true, true}}, 1));
}

TEST_F(FaultJourney, AConfiguredDeviceThatIsGoneIsReportedWaitsAndIsKeptAtTheNextSave) {
    SimAddDevice(HEADSET_MIC);
    SimAddDevice(DESK_MIC);
    const std::string lockSections = "[Lock 1]\r\ndeviceName=Old Webcam Mic\r\nvolEnabled=true\r\n"
                                     "volume=40\r\nmuteEnabled=false\r\nmute=false\r\n"
                                     "[Lock 2]\r\ndeviceName=Desk Microphone\r\nvolEnabled=true\r\n"
                                     "volume=25\r\nmuteEnabled=false\r\nmute=false\r\n";
    WriteFileBytes(config_, "[default]\r\nconfiguredLocks=2\r\n" + lockSections);

    KestruneProcess kestrune;
    ASSERT_TRUE(kestrune.Start(install_.Path()));
    HWND box = WaitForMessageBox(kestrune.Id(), START_TIMEOUT_MS);
    ASSERT_NE(box, nullptr) << "no error box; " << kestrune.Described();
    SeenBox seen = WaitForBoxText(box, START_TIMEOUT_MS);
    EXPECT_EQ(seen.caption, "Kestrune -- Error");
    EXPECT_EQ(seen.text, "Previously configured device not found!\r\n\"Old Webcam Mic\"");
    ASSERT_TRUE(ClickOk(box)) << "the box did not go on OK";

    HWND window = kestrune.WaitForMainWindow(START_TIMEOUT_MS);
    ASSERT_NE(window, nullptr);
    MainControls main = FindMainControls(window);
    // The lock of the absent device waits in a tab of its own, in its place.
    const std::vector<std::string> strip = Strip({"Old Webcam Mic", DESK_MIC, "+"});
    EXPECT_TRUE(WaitUntil([&] { return TabTexts(main.tabs) == strip; }));
    EXPECT_EQ(TabTexts(main.tabs), strip);
    EXPECT_TRUE(WaitUntil([&] { return SimGetVolume(1) == DWORD(PercentToLevel(25)); }));
    EXPECT_EQ(SimGetVolume(0), 0u);
    EXPECT_TRUE(WaitForMessageBox(kestrune.Id(), 300) == nullptr) << "a second box came";

    EndWithAltF4(kestrune, window);
    // The connected device's lock moves up to section 1; the lock of the
    // absent device is kept, with its values, after it.
    EXPECT_EQ(ReadFileBytes(config_),
              "[default]\r\nconfiguredLocks=2\r\n"
              "[Lock 1]\r\ndeviceName=Desk Microphone\r\nvolEnabled=true\r\n"
              "volume=25\r\nmuteEnabled=false\r\nmute=false\r\n"
              "[Lock 2]\r\ndeviceName=Old Webcam Mic\r\nvolEnabled=true\r\n"
              "volume=40\r\nmuteEnabled=false\r\nmute=false\r\n");
}

TEST_F(FaultJourney, TwoIdenticalMicrophonesShareOneNameInTheConfiguration) {
    SimAddDevice(TWIN_MIC);
    SimAddDevice(TWIN_MIC);
    SimSetVolume(0, 10000);
    SimSetVolume(1, 10000);
    int held = 0;
    {
        SCOPED_TRACE("a lock on the second microphone");
        KestruneProcess kestrune;
        HWND window = Start(kestrune);
        ASSERT_NE(window, nullptr);
        MainControls main = FindMainControls(window);
        ASSERT_TRUE(WaitUntil([&] { return FileExists(config_); }));
        std::string failure;
        ASSERT_TRUE(AddLockWithThePicker(main, kestrune.Id(), 1, &failure)) << failure;
        ASSERT_TRUE(WaitUntil([&] { return TabTexts(main.tabs) == Strip({TWIN_MIC, "+"}); }));
        ClickControl(main.volumeLock);
        ASSERT_TRUE(WaitUntil([&] { return IsChecked(main.volumeLock); }));
        DragSliderTo(main, 70);
        held = static_cast<int>(SendMessageA(main.slider, TBM_GETPOS, 0, 0));
        EXPECT_TRUE(WaitUntil([&] { return SimGetVolume(1) == DWORD(PercentToLevel(held)); }));
        EXPECT_EQ(SimGetVolume(0), 10000u) << "the first microphone moved";
        EndWithAltF4(kestrune, window);
        EXPECT_EQ(ReadFileBytes(config_), ConfigText({{TWIN_MIC, true, held, false, false}}, 1));
    }
    {
        SCOPED_TRACE("the lock comes back on the first one; add the second again");
        KestruneProcess kestrune;
        HWND window = Start(kestrune);
        ASSERT_NE(window, nullptr);
        MainControls main = FindMainControls(window);
        EXPECT_TRUE(WaitUntil([&] { return SimGetVolume(0) == DWORD(PercentToLevel(held)); }))
            << "the stored lock did not land on the first microphone";
        SimDeviceInfo first, second;
        SimGetDevice(0, &first);
        SimGetDevice(1, &second);
        EXPECT_EQ(first.openHandles, 1);
        EXPECT_EQ(second.openHandles, 0);

        std::string failure;
        ASSERT_TRUE(AddLockWithThePicker(main, kestrune.Id(), 1, &failure)) << failure;
        EXPECT_TRUE(WaitUntil([&] {
            return TabTexts(main.tabs) == Strip({TWIN_MIC, TWIN_MIC, "+"});
        }));
        EXPECT_EQ(SelectedTab(main.tabs), 1);
        EndWithAltF4(kestrune, window);
        std::string saved = ReadFileBytes(config_);
        EXPECT_NE(saved.find("configuredLocks=2\r\n"), std::string::npos) << saved;
        EXPECT_NE(saved.find("[Lock 2]\r\ndeviceName=USB Microphone\r\n"), std::string::npos)
            << saved;
    }
    {
        SCOPED_TRACE("two sections with one name: the second is a duplicate");
        KestruneProcess kestrune;
        ASSERT_TRUE(kestrune.Start(install_.Path()));
        HWND box = WaitForMessageBox(kestrune.Id(), START_TIMEOUT_MS);
        ASSERT_NE(box, nullptr) << "no duplicate warning; " << kestrune.Described();
        SeenBox seen = WaitForBoxText(box, START_TIMEOUT_MS);
        EXPECT_EQ(seen.caption, "Kestrune -- Warning");
        EXPECT_EQ(seen.text,
                  "Duplicate device configuration found!\r\n\"USB Microphone\"\r\nIgnoring "
                  "duplicates");
        ASSERT_TRUE(ClickOk(box));
        HWND window = kestrune.WaitForMainWindow(START_TIMEOUT_MS);
        ASSERT_NE(window, nullptr);
        MainControls main = FindMainControls(window);
        EXPECT_TRUE(WaitUntil([&] { return TabTexts(main.tabs) == Strip({TWIN_MIC, "+"}); }));
        EXPECT_EQ(TabTexts(main.tabs), Strip({TWIN_MIC, "+"}));
        EndWithAltF4(kestrune, window);
    }
}
