// The main window while devices come and go: the system's notice, the look
// at the device set that follows it, and what the tab strip, the page and
// the picker then show.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "core/device_lock.h"
#include "core/process_handles.h"
#include "sim/sim_mixer.h"
#include "tests/support/main_window_fixture.h"
#include "ui/controls.h"
#include "ui/device_watch.h"
#include "ui/lock_page.h"
#include "ui/lock_tabs.h"
#include "ui/new_lock_dialog.h"

namespace {

const int DESK = 0, HEADSET = 1, LINE_IN = 2;
// The system's notice, a settle and a look, with room for a loaded machine.
const int LOOK_TIMEOUT_MS = 3000;

bool NoticeShown() {
    return IsWindowVisible(Control(IDC_NOTCONNECTED)) != FALSE;
}

std::vector<std::string> PickerItems() {
    HWND list = GetDlgItem(newLockDialogWindow, IDC_DLG_DEVICES);
    std::vector<std::string> items;
    int count = static_cast<int>(SendMessageA(list, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        char text[64] = "";
        SendMessageA(list, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
        items.push_back(text);
    }
    return items;
}

class DeviceWatch : public ::testing::Test {
  protected:
    void SetUp() override {
        SimReset();
        for (const char* name : {"Desk Microphone", "USB Headset Mic", "Line In"})
            SimAddDevice(name);
        ASSERT_NE(StartMainWindow(), nullptr);
    }
    void TearDown() override { EXPECT_TRUE(CloseMainWindow()); }

    // A lock on the headset at 70 %, held muted, its page shown.
    void LockHeadset() {
        DeviceLock& headset = DeviceLockTable[HEADSET];
        headset.flags = LOCK_VOLUME | LOCK_MUTE;
        headset.lockedVolume = PercentToLevel(70);
        headset.lockedMute = LOCKED_MUTED;
        PostMessageA(mainWindow, WM_ADDLOCK, 0, HEADSET);
        ASSERT_TRUE(RunLoopUntil([] { return DeviceLockTable[HEADSET].mixer != nullptr; }, 1000));
    }
};

} // namespace

TEST_F(DeviceWatch, LockFollowsItsDeviceOutAndBackIn) {
    LockHeadset();
    ASSERT_FALSE(NoticeShown());

    // Unplugged: the tab stays, the page shows what is held and says so.
    ASSERT_EQ(SimRemoveDevice(HEADSET), 0);
    SimAnnounceDeviceChange();
    ASSERT_TRUE(
        RunLoopUntil([] { return !IsConnected(DeviceLockTable[HEADSET]); }, LOOK_TIMEOUT_MS));
    EXPECT_EQ(DeviceLockTable[HEADSET].mixer, nullptr);
    EXPECT_EQ(SelectedDeviceIndex(), HEADSET);
    EXPECT_TRUE(NoticeShown());
    EXPECT_EQ(SliderPosition(), 70);
    EXPECT_EQ(SendMessageA(Control(IDC_MUTED), BM_GETCHECK, 0, 0), BST_CHECKED);

    // Plugged in again, reset by the system: held again within the settle.
    int back = SimAddDevice("USB Headset Mic");
    SimSetVolume(back, 65535);
    DWORD announced = GetTickCount();
    SimAnnounceDeviceChange();
    ASSERT_TRUE(
        RunLoopUntil([&] { return SimGetVolume(back) == static_cast<DWORD>(PercentToLevel(70)); },
                     LOOK_TIMEOUT_MS));
    printf("held again %lu ms after the notice\n", GetTickCount() - announced);
    EXPECT_NE(SimGetMute(back), 0u);
    EXPECT_EQ(DeviceLockTable[HEADSET].waveInId, back);
    EXPECT_FALSE(NoticeShown());
    EXPECT_EQ(SelectedDeviceIndex(), HEADSET);
}

// The picker lists the devices connected when it opens, in wave-input
// order, and a choice names the record of the device chosen, not the device
// that had its number before.
TEST_F(DeviceWatch, PickerOffersTheConnectedDevicesAndPicksByRecord) {
    ASSERT_EQ(SimRemoveDevice(DESK), 0);
    SimAddDevice("Webcam Mic");
    SimAnnounceDeviceChange();
    ASSERT_TRUE(RunLoopUntil([] { return deviceCount == 4; }, LOOK_TIMEOUT_MS));

    ShowNewLockDialog();
    EXPECT_EQ(PickerItems(),
              (std::vector<std::string>{"USB Headset Mic", "Line In", "Webcam Mic"}));
    // Item 1 is Line In, wave-input device 1 now, but record 2.
    SendMessageA(GetDlgItem(newLockDialogWindow, IDC_DLG_DEVICES), CB_SETCURSEL, 1, 0);
    SendMessageA(newLockDialogWindow, WM_COMMAND, MAKEWPARAM(IDC_DLG_OK, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(newLockDialogWindow, IDC_DLG_OK)));
    ASSERT_TRUE(RunLoopUntil([] { return !IsWindowVisible(newLockDialogWindow); }, 1000));
    EXPECT_EQ(SelectedDeviceIndex(), LINE_IN);
    EXPECT_TRUE(DeviceLockTable[LINE_IN].flags & LOCK_ACTIVE);
    EXPECT_NE(DeviceLockTable[LINE_IN].mixer, nullptr);
    EXPECT_EQ(DeviceLockTable[HEADSET].flags, 0u);

    // While it is up, the picker follows the devices, keeping the choice.
    ShowNewLockDialog();
    SendMessageA(GetDlgItem(newLockDialogWindow, IDC_DLG_DEVICES), CB_SETCURSEL, 2, 0);
    ASSERT_EQ(SimInsertDevice(0, "Desk Microphone"), 0);
    SimAnnounceDeviceChange();
    ASSERT_TRUE(RunLoopUntil([] { return IsConnected(DeviceLockTable[DESK]); }, LOOK_TIMEOUT_MS));
    EXPECT_EQ(PickerItems(), (std::vector<std::string>{"Desk Microphone", "USB Headset Mic",
                                                       "Line In", "Webcam Mic"}));
    EXPECT_EQ(SendMessageA(GetDlgItem(newLockDialogWindow, IDC_DLG_DEVICES), CB_GETCURSEL, 0, 0),
              3);
    HideNewLockDialog();
}

// A pick that arrives after its device went is dropped: the lock of a
// device that is not connected only waits when it was loaded as waiting.
TEST_F(DeviceWatch, AddLockForADeviceThatIsNotConnectedIsAnsweredZero) {
    ASSERT_EQ(SimRemoveDevice(HEADSET), 0);
    SimAnnounceDeviceChange();
    ASSERT_TRUE(
        RunLoopUntil([] { return !IsConnected(DeviceLockTable[HEADSET]); }, LOOK_TIMEOUT_MS));
    EXPECT_EQ(SendMessageA(mainWindow, WM_ADDLOCK, 0, HEADSET), 0);
    EXPECT_EQ(SendMessageA(mainWindow, WM_ADDLOCK, 0, deviceCount), 0);
    EXPECT_EQ(DeviceLockTable[HEADSET].flags, 0u);
    EXPECT_EQ(SelectedDeviceIndex(), -1);

    // One loaded as waiting gets its tab.
    DeviceLockTable[HEADSET].flags = LOCK_ACTIVE;
    PostMessageA(mainWindow, WM_ADDLOCK, 0, HEADSET);
    RunLoopFor(50);
    EXPECT_EQ(SelectedDeviceIndex(), HEADSET);
    EXPECT_TRUE(NoticeShown());
}
