// Journeys through devices that come and go while Kestrune runs: a headset
// that connects after the start, microphones unplugged and plugged in again
// with the system renumbering the others, the picker meanwhile. The system's
// part is played by the mixer tool (plug, unplug), which also tells every
// window of the change, as Windows does.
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
#include "tests/support/sim_devices.h"
#include "tests/support/sim_log.h"

namespace {

const char DESK_MIC[] = "Desk Microphone";
const char HEADSET_MIC[] = "USB Headset Mic";
const char LINE_IN[] = "Line In";
const char LATE_HEADSET[] = "Bluetooth Headset";
// Arrival to held: the goal is within a second of the system's notice.
const DWORD HOLD_GOAL_MS = 1000;

bool Plug(const std::string& name, int at = -1) {
    std::string arguments = "plug \"" + name + "\"";
    if (at >= 0)
        arguments += " " + std::to_string(at);
    return RunMixerTool(arguments).status == 0;
}

bool Unplug(int index) {
    return RunMixerTool("unplug " + std::to_string(index)).status == 0;
}

// Another program changes a device's volume through the mixer calls.
bool SetVolumeFromOutside(int index, int level) {
    return RunMixerTool("set " + std::to_string(index) + " volume " + std::to_string(level))
               .status == 0;
}

bool HasLine(KestruneProcess& kestrune, const std::string& line) {
    return kestrune.Output().find(line + "\r\n") != std::string::npos;
}

// The items of the picker's device list, read from outside. The system
// carries an item's text across processes as wide characters.
std::vector<std::string> PickerItems(HWND picker) {
    HWND list = FindControl(picker, IDC_DLG_DEVICES);
    std::vector<std::string> items;
    int count = static_cast<int>(SendMessageW(list, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        wchar_t wide[64] = L"";
        char text[64] = "";
        SendMessageW(list, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(wide));
        WideCharToMultiByte(CP_ACP, 0, wide, -1, text, sizeof text, nullptr, nullptr);
        items.push_back(text);
    }
    return items;
}

class DeviceJourney : public FreshInstall {
  protected:
    // Kestrune started in the tray (no box for a lock that waits), with the
    // desk microphone and a lock waiting for the headset at 60 %, muted.
    HWND StartWaitingForTheHeadset(KestruneProcess& kestrune) {
        SimAddDevice(DESK_MIC);
        WriteFileBytes(config_, ConfigText({{HEADSET_MIC, true, 60, true, true}}));
        HWND window = Start(kestrune, "/tray");
        if (!window || !WaitUntil([&] { return FindControl(window, IDC_CREDITS) != nullptr; }))
            return nullptr;
        // The load is over once the waiting lock has its tab.
        HWND tabs = FindMainControls(window).tabs;
        if (!WaitUntil([&] { return TabTexts(tabs) == Strip({HEADSET_MIC, "+"}); }))
            return nullptr;
        return LoopPassesGoneBy(window) ? window : nullptr;
    }

    void Close(KestruneProcess& kestrune, HWND window) {
        DWORD status = 99;
        ASSERT_TRUE(kestrune.CloseAndWait(window, &status));
        EXPECT_EQ(status, 0u);
    }
};

} // namespace

// The user signs in with the headset still in the bag: its lock waits in a
// tab of its own, and takes hold the moment the headset connects, reset to
// full volume by the system as it connects.
TEST_F(DeviceJourney, AWaitingLockTakesHoldWhenItsDeviceConnects) {
    SimAddDevice(DESK_MIC);
    const LockSettings late = {LATE_HEADSET, true, 60, true, true};
    WriteFileBytes(config_, ConfigText({late}));

    KestruneProcess kestrune;
    ASSERT_TRUE(kestrune.Start(install_.Path()));
    HWND box = WaitForMessageBox(kestrune.Id(), START_TIMEOUT_MS);
    ASSERT_NE(box, nullptr) << "an ordinary start tells of the missing device";
    EXPECT_EQ(AnswerMessageBox(box).text,
              "Previously configured device not found!\r\n\"Bluetooth Headset\"");
    HWND window = kestrune.WaitForMainWindow(START_TIMEOUT_MS);
    ASSERT_NE(window, nullptr);
    MainControls main = FindMainControls(window);
    HWND notice = FindControl(window, IDC_NOTCONNECTED);
    ASSERT_TRUE(WaitUntil([&] { return TabTexts(main.tabs) == Strip({LATE_HEADSET, "+"}); }));
    // Its page shows what it holds, and that it waits.
    EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(notice) != FALSE; }));
    EXPECT_EQ(SendMessageA(main.slider, TBM_GETPOS, 0, 0), 60);
    EXPECT_TRUE(IsChecked(main.muted));

    // Plugged in at full volume, as the system does it, and told: the clock
    // starts before the device is there.
    unsigned long long mark = SimLogEnd();
    TimeUntilHeld untilHeld;
    ASSERT_EQ(SimInsertDeviceWithVolume(SimDeviceCount(), LATE_HEADSET, 65535), 1);
    SimAnnounceDeviceChange();
    ASSERT_TRUE(WaitUntil([&] { return untilHeld.Seen(HeldAt(1, 60, true)); }));
    EXPECT_LE(untilHeld.Report("the plug"), HOLD_GOAL_MS) << "beyond the goal";
    EXPECT_TRUE(WaitUntil([&] { return !IsWindowVisible(notice); }));
    // The output is read on another thread: the line may come a moment later.
    EXPECT_TRUE(WaitUntil([&] { return HasLine(kestrune, "Device connected: Bluetooth Headset"); }))
        << kestrune.Output();
    EXPECT_EQ(OpenHandles(1), 1);
    for (const SimEvent& event : SimWritesSince(mark, kestrune.Id()))
        EXPECT_EQ(event.device, 1) << "a write to the desk microphone";

    // From then on it is held as any lock.
    ASSERT_TRUE(SetVolumeFromOutside(1, 1000));
    EXPECT_TRUE(WaitUntil([&] { return SimGetVolume(1) == LevelOf(60); }));
    Close(kestrune, window);
    EXPECT_EQ(ReadFileBytes(config_), ConfigText({late}));
}

// A device listed before the locked ones is unplugged and plugged in again in
// its place: the others' numbers go down and up, and each lock keeps holding
// its own device and never writes another.
TEST_F(DeviceJourney, LocksFollowTheirDevicesAsTheNumbersShiftBothWays) {
    for (const char* name : {DESK_MIC, HEADSET_MIC, LINE_IN})
        SimAddDevice(name);
    SimSetVolume(0, 12345);
    WriteFileBytes(config_, ConfigText({{HEADSET_MIC, true, 40, false, false},
                                        {LINE_IN, true, 90, false, false}}));
    KestruneProcess kestrune;
    HWND window = Start(kestrune);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(WaitUntil(
        [&] { return SimGetVolume(1) == LevelOf(40) && SimGetVolume(2) == LevelOf(90); }));

    // Writes are logged with the device's number at the time of the call.
    unsigned long long unplugged = SimLogEnd();
    ASSERT_TRUE(Unplug(0));
    ASSERT_TRUE(
        WaitUntil([&] { return HasLine(kestrune, "Device disconnected: Desk Microphone"); }));
    ASSERT_TRUE(SetVolumeFromOutside(0, 1000));
    ASSERT_TRUE(SetVolumeFromOutside(1, 1000));
    EXPECT_TRUE(WaitUntil(
        [&] { return SimGetVolume(0) == LevelOf(40) && SimGetVolume(1) == LevelOf(90); }));

    unsigned long long replugged = SimLogEnd();
    ASSERT_TRUE(Plug(DESK_MIC, 0));
    SimSetVolume(0, 12345);
    ASSERT_TRUE(WaitUntil([&] { return HasLine(kestrune, "Device connected: Desk Microphone"); }));
    ASSERT_TRUE(SetVolumeFromOutside(1, 2000));
    ASSERT_TRUE(SetVolumeFromOutside(2, 2000));
    EXPECT_TRUE(WaitUntil(
        [&] { return SimGetVolume(1) == LevelOf(40) && SimGetVolume(2) == LevelOf(90); }));
    EXPECT_TRUE(LoopPassesGoneBy(window));
    EXPECT_EQ(SimGetVolume(0), 12345u) << "the desk microphone was changed";
    EXPECT_EQ(OpenHandles(0), 0);
    EXPECT_EQ(OpenHandles(1), 1);
    EXPECT_EQ(OpenHandles(2), 1);

    for (const SimEvent& event : SimWritesSince(0, kestrune.Id())) {
        bool deskAway = event.sequence >= unplugged && event.sequence < replugged;
        int desk = deskAway ? -1 : 0;
        EXPECT_NE(event.device, desk) << "write #" << event.sequence << " reached the desk";
        int headset = deskAway ? 0 : 1;
        DWORD held = LevelOf(event.device == headset ? 40 : 90);
        EXPECT_EQ(event.value, held) << "write #" << event.sequence << " to " << event.device;
    }
    Close(kestrune, window);
}

// The locked headset is unplugged and plugged in again: its tab waits in the
// meantime, its failure is told once, and it is held again with exactly one
// handle open on it.
TEST_F(DeviceJourney, AnUnpluggedDeviceWaitsAndIsHeldAgainWithOneHandle) {
    SimAddDevice(DESK_MIC);
    SimAddDevice(HEADSET_MIC);
    WriteFileBytes(config_, ConfigText({{HEADSET_MIC, true, 50, true, true}}));
    KestruneProcess kestrune;
    HWND window = Start(kestrune);
    ASSERT_NE(window, nullptr);
    MainControls main = FindMainControls(window);
    HWND notice = FindControl(window, IDC_NOTCONNECTED);
    ASSERT_TRUE(WaitUntil([&] { return SimGetMute(1) != 0; }));
    EXPECT_FALSE(IsWindowVisible(notice));

    ASSERT_TRUE(Unplug(1));
    ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(notice) != FALSE; }));
    EXPECT_TRUE(HasLine(kestrune, "Device disconnected: USB Headset Mic"));
    EXPECT_EQ(TabTexts(main.tabs), Strip({HEADSET_MIC, "+"}));
    EXPECT_TRUE(LoopPassesGoneBy(window));
    std::string whileAway = kestrune.Output();
    EXPECT_TRUE(LoopPassesGoneBy(window));
    EXPECT_EQ(kestrune.Output(), whileAway) << "lines kept coming while the device was away";

    ASSERT_TRUE(Plug(HEADSET_MIC));
    SimSetVolume(1, 65535);
    EXPECT_TRUE(WaitUntil([&] { return !IsWindowVisible(notice); }));
    EXPECT_TRUE(WaitUntil([&] { return SimGetMute(1) != 0; }));
    ASSERT_TRUE(SetVolumeFromOutside(1, 3000));
    EXPECT_TRUE(WaitUntil([&] { return SimGetVolume(1) == LevelOf(50); }));
    EXPECT_EQ(OpenHandles(1), 1);
    EXPECT_EQ(OpenHandles(0), 0);
    Close(kestrune, window);
}

// The picker offers what is connected when it opens: after a departure and
// after an arrival. A pick locks the device picked, whatever its number was.
TEST_F(DeviceJourney, ThePickerOffersTheDevicesConnectedNow) {
    SimAddDevice(DESK_MIC);
    SimAddDevice(HEADSET_MIC);
    KestruneProcess kestrune;
    HWND window = Start(kestrune);
    ASSERT_NE(window, nullptr);
    MainControls main = FindMainControls(window);
    ASSERT_TRUE(WaitUntil([&] { return FileExists(config_); }));

    ASSERT_TRUE(Unplug(0));
    ASSERT_TRUE(
        WaitUntil([&] { return HasLine(kestrune, "Device disconnected: Desk Microphone"); }));
    std::string failure;
    HWND picker = OpenPicker(main, kestrune.Id(), &failure);
    ASSERT_NE(picker, nullptr) << failure;
    EXPECT_EQ(PickerItems(picker), Strip({HEADSET_MIC}));
    ASSERT_TRUE(PickDevice(main, picker, kestrune.Id(), 0, &failure)) << failure;
    EXPECT_TRUE(WaitUntil([&] { return TabTexts(main.tabs) == Strip({HEADSET_MIC, "+"}); }));
    EXPECT_TRUE(WaitUntil([&] { return OpenHandles(0) == 1; })) << "the headset is not open";

    ASSERT_TRUE(Plug("Webcam Mic"));
    ASSERT_TRUE(WaitUntil([&] { return HasLine(kestrune, "Device connected: Webcam Mic"); }));
    picker = OpenPicker(main, kestrune.Id(), &failure);
    ASSERT_NE(picker, nullptr) << failure;
    EXPECT_EQ(PickerItems(picker), Strip({HEADSET_MIC, "Webcam Mic"}));
    ClickControl(FindControl(picker, IDC_DLG_CANCEL));
    ASSERT_TRUE(WaitUntil([&] { return !IsWindowVisible(picker); }));
    Close(kestrune, window);
    EXPECT_EQ(ReadFileBytes(config_), ConfigText({{HEADSET_MIC, false, 0, false, false}}));
}

// Started in the tray at sign-in, no box tells of the device that is not
// there: its waiting tab does. The user ends that lock with the tab's close
// button, and it is not saved again.
TEST_F(DeviceJourney, ATrayStartShowsNoBoxAndAClosedWaitingTabIsNotSaved) {
    SimAddDevice(DESK_MIC);
    const LockSettings desk = {DESK_MIC, true, 30, false, false};
    WriteFileBytes(config_, ConfigText({{"Old Webcam Mic", true, 40, false, false}, desk}));
    KestruneProcess kestrune;
    HWND window = Start(kestrune, "/tray");
    ASSERT_NE(window, nullptr);
    // A hidden window is found as soon as it is made, maybe before its controls.
    ASSERT_TRUE(WaitUntil([&] { return FindControl(window, IDC_CREDITS) != nullptr; }));
    MainControls main = FindMainControls(window);
    ASSERT_TRUE(WaitUntil([&] {
        return TabTexts(main.tabs) == Strip({"Old Webcam Mic", DESK_MIC, "+"});
    })) << testing::PrintToString(TabTexts(main.tabs))
        << "\n"
        << kestrune.Output();
    EXPECT_TRUE(LoopPassesGoneBy(window));
    EXPECT_FALSE(HasMessageBox(kestrune.Id())) << "a box at a start in the tray";
    EXPECT_FALSE(IsWindowVisible(window));

    // The user opens the window from the tray and ends the waiting lock.
    SendMessageA(window, WM_TRAYICON, 0, WM_LBUTTONDBLCLK);
    ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(window) != FALSE; }));
    ClickTab(main, 0);
    ASSERT_TRUE(WaitUntil([&] { return SelectedTab(main.tabs) == 0; }));
    ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(main.closeTab) != FALSE; }));
    ClickControl(main.closeTab);
    ASSERT_TRUE(WaitUntil([&] { return TabTexts(main.tabs) == Strip({DESK_MIC, "+"}); }));
    Close(kestrune, window);
    // Section 2 is left over from the file as it was, past the count.
    EXPECT_EQ(ReadFileBytes(config_), ConfigText({desk, desk}, 1));
}

// Two microphones of one model, each with its own lock: the first from the
// file, the second picked and set on its page. The first is unplugged and
// plugged in again at its old place: each keeps its own lock, with one
// handle each, and nothing writes on and on.
TEST_F(DeviceJourney, IdenticalTwinsUnpluggedAndPluggedAgainHoldTwoDevices) {
    const char TWIN[] = "Twin Mic";
    SimAddDevice(TWIN);
    SimAddDevice(TWIN);
    WriteFileBytes(config_, ConfigText({{TWIN, true, 70, false, false}}));
    KestruneProcess kestrune;
    HWND window = Start(kestrune);
    ASSERT_NE(window, nullptr);
    MainControls main = FindMainControls(window);
    ASSERT_TRUE(WaitUntil([&] { return SimGetVolume(0) == LevelOf(70); }));
    std::string failure;
    ASSERT_TRUE(AddLockWithThePicker(main, kestrune.Id(), 1, &failure)) << failure;
    ASSERT_TRUE(WaitUntil([&] { return TabTexts(main.tabs) == Strip({TWIN, TWIN, "+"}); }));
    ClickControl(main.volumeLock);
    ASSERT_TRUE(WaitUntil([&] { return IsChecked(main.volumeLock); }));
    DragSliderTo(main, 30);
    int second = static_cast<int>(SendMessageA(main.slider, TBM_GETPOS, 0, 0));
    ASSERT_NE(second, 70);
    ASSERT_TRUE(WaitUntil([&] { return SimGetVolume(1) == LevelOf(second); }));

    ASSERT_TRUE(Unplug(0));
    ASSERT_TRUE(WaitUntil([&] { return HasLine(kestrune, "Device disconnected: Twin Mic"); }));
    ASSERT_TRUE(Plug(TWIN, 0));
    EXPECT_TRUE(WaitUntil([&] {
        return SimGetVolume(0) == LevelOf(70) && SimGetVolume(1) == LevelOf(second);
    })) << "levels "
        << PercentOf(SimGetVolume(0)) << " % and " << PercentOf(SimGetVolume(1)) << " %";
    EXPECT_TRUE(LoopPassesGoneBy(window));
    EXPECT_EQ(OpenHandles(0), 1);
    EXPECT_EQ(OpenHandles(1), 1);
    EXPECT_EQ(SimOrphanHandles(), 0);
    unsigned long long quiet = SimLogEnd();
    Sleep(500);
    EXPECT_TRUE(LoopPassesGoneBy(window));
    EXPECT_EQ(SimWritesSince(quiet, kestrune.Id()).size(), 0u) << "the locks keep writing";
    Close(kestrune, window);
}

// The user presses OK for the headset just as a webcam arrives at the top of
// the list, before the system's notice is handled: the headset's old number
// names the desk microphone now. Only the headset is opened and written.
TEST_F(DeviceJourney, OkPressedAsTheNumbersShiftOpensOnlyThePickedDevice) {
    for (const char* name : {DESK_MIC, HEADSET_MIC, LINE_IN})
        SimAddDevice(name);
    KestruneProcess kestrune;
    HWND window = Start(kestrune);
    ASSERT_NE(window, nullptr);
    MainControls main = FindMainControls(window);
    ASSERT_TRUE(WaitUntil([&] { return FileExists(config_); }));
    std::string failure;
    HWND picker = OpenPicker(main, kestrune.Id(), &failure);
    ASSERT_NE(picker, nullptr) << failure;

    ASSERT_EQ(SimInsertDevice(0, "Webcam Mic"), 0);
    unsigned long long picked = SimLogEnd();
    ASSERT_TRUE(PickDevice(main, picker, kestrune.Id(), 1, &failure)) << failure;
    ASSERT_TRUE(WaitUntil([&] { return TabTexts(main.tabs) == Strip({HEADSET_MIC, "+"}); }));
    ClickControl(main.volumeLock);
    ASSERT_TRUE(WaitUntil([&] { return IsChecked(main.volumeLock); }));
    DragSliderTo(main, 40);
    SimAnnounceDeviceChange();
    EXPECT_TRUE(WaitUntil([&] { return HasLine(kestrune, "Device connected: Webcam Mic"); }));
    EXPECT_TRUE(LoopPassesGoneBy(window));
    std::vector<int> touched = DevicesOpenedOrWritten(picked, kestrune.Id());
    EXPECT_FALSE(touched.empty());
    EXPECT_EQ(touched, std::vector<int>(touched.size(), 2))
        << "another device than the headset (2) was opened or written";
    EXPECT_EQ(OpenHandles(1), 0) << "the desk microphone is open";
    EXPECT_EQ(OpenHandles(2), 1);
    Close(kestrune, window);
}

// The headset connects while its driver is still starting: its open fails
// with a code that does not mean "gone". It is held once it answers, within
// a few seconds, with no further notice from the system.
TEST_F(DeviceJourney, AnOpenThatFailsIsHeldOnceTheDeviceAnswers) {
    KestruneProcess kestrune;
    HWND window = StartWaitingForTheHeadset(kestrune);
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(SimInsertDeviceWithVolume(1, HEADSET_MIC, 65535), 1);
    SimSetFault(1, SIM_FAULT_OPEN, MMSYSERR_NOTENABLED);
    SimAnnounceDeviceChange();
    ASSERT_TRUE(WaitUntil([&] { return HasLine(kestrune, "Device connected: USB Headset Mic"); }));
    Sleep(1000);
    EXPECT_EQ(SimGetVolume(1), 65535u);

    TimeUntilHeld untilHeld;
    SimSetFault(1, SIM_FAULT_OPEN, 0);
    EXPECT_TRUE(WaitUntil([&] { return untilHeld.Seen(HeldAt(1, 60, true)); }, 5000))
        << "not tried again";
    untilHeld.Report("the device answered");
    EXPECT_EQ(OpenHandles(1), 1);
    Close(kestrune, window);
}

// A flaky hub tells of a change every 100 ms for three seconds: the headset
// that came with the first notice is held within a second all the same.
TEST_F(DeviceJourney, ANoticeStreamStillGivesALookWithinASecond) {
    KestruneProcess kestrune;
    HWND window = StartWaitingForTheHeadset(kestrune);
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(SimInsertDeviceWithVolume(1, HEADSET_MIC, 65535), 1);
    TimeUntilHeld untilHeld;
    DWORD first = GetTickCount();
    for (DWORD now = first; now - first < 3000; now = GetTickCount()) {
        SimAnnounceDeviceChange();
        for (DWORD notice = now; GetTickCount() - notice < 100; Sleep(5))
            untilHeld.Seen(HeldAt(1, 60, true));
    }
    DWORD held = untilHeld.Report("the first notice of the stream");
    EXPECT_NE(held, TimeUntilHeld::NOT_HELD) << "not held during the stream";
    EXPECT_LE(held, HOLD_GOAL_MS);
    EXPECT_TRUE(WaitUntil([&] { return HeldAt(1, 60, true); }));
    Close(kestrune, window);
}

// A device whose name never answers stays beside the others: a headset that
// arrives after it is held as usual, and the broken one gets no lock.
TEST_F(DeviceJourney, ADeviceThatNeverAnswersDoesNotKeepAnArrivalFromBeingHeld) {
    KestruneProcess kestrune;
    HWND window = StartWaitingForTheHeadset(kestrune);
    ASSERT_NE(window, nullptr);
    int broken = SimAddDevice("Broken Mic");
    SimSetFault(broken, SIM_FAULT_LINE, MMSYSERR_NODRIVER);
    SimAnnounceDeviceChange();
    Sleep(2500);
    ASSERT_EQ(SimInsertDeviceWithVolume(1, HEADSET_MIC, 65535), 1);
    TimeUntilHeld untilHeld;
    SimAnnounceDeviceChange();
    EXPECT_TRUE(WaitUntil([&] { return untilHeld.Seen(HeldAt(1, 60, true)); }, 5000));
    EXPECT_LE(untilHeld.Report("the notice"), HOLD_GOAL_MS);
    EXPECT_FALSE(HasLine(kestrune, "Device connected: Broken Mic"));
    EXPECT_EQ(OpenHandles(2), 0);
    Close(kestrune, window);
}

// Waking from sleep resets every level without a notice, and may kill the
// handles: every lock is written again at once, with one live handle each.
TEST_F(DeviceJourney, AfterAResumeEveryLockIsWrittenAgain) {
    SimAddDevice(DESK_MIC);
    SimAddDevice(HEADSET_MIC);
    WriteFileBytes(config_, ConfigText({{DESK_MIC, true, 40, false, false},
                                        {HEADSET_MIC, true, 60, true, true}}));
    KestruneProcess kestrune;
    HWND window = Start(kestrune);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return HeldAt(0, 40, false) && HeldAt(1, 60, true); }));
    for (const char* resume : {"resume 65535", "resume 65535 drop"}) {
        SCOPED_TRACE(resume);
        TimeUntilHeld untilHeld;
        ASSERT_EQ(RunMixerTool(resume).status, 0u);
        EXPECT_TRUE(WaitUntil(
            [&] { return untilHeld.Seen(HeldAt(0, 40, false) && HeldAt(1, 60, true)); }, 3000))
            << "not written again";
        untilHeld.Report("the resume");
        EXPECT_TRUE(LoopPassesGoneBy(window));
        EXPECT_EQ(OpenHandles(0), 1);
        EXPECT_EQ(OpenHandles(1), 1);
        EXPECT_EQ(SimOrphanHandles(), 0) << "a dead handle is still open";
    }
    Close(kestrune, window);
}

// The headset goes and comes back at its place with no notice from the
// system: the failed read of its dead handle alone brings the lock back.
TEST_F(DeviceJourney, AFailedReadAloneBringsALockBackToItsDevice) {
    SimAddDevice(DESK_MIC);
    SimAddDevice(HEADSET_MIC);
    WriteFileBytes(config_, ConfigText({{HEADSET_MIC, true, 60, true, true}}));
    KestruneProcess kestrune;
    HWND window = Start(kestrune);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return HeldAt(1, 60, true); }));
    ASSERT_EQ(SimRemoveDevice(1), 0);
    TimeUntilHeld untilHeld;
    ASSERT_EQ(SimInsertDeviceWithVolume(1, HEADSET_MIC, 65535), 1);
    EXPECT_TRUE(WaitUntil([&] { return untilHeld.Seen(HeldAt(1, 60, true)); }, 3000))
        << "the dead handle was kept";
    untilHeld.Report("the silent replug");
    EXPECT_TRUE(LoopPassesGoneBy(window));
    EXPECT_EQ(OpenHandles(1), 1);
    EXPECT_EQ(SimOrphanHandles(), 0);
    Close(kestrune, window);
}
