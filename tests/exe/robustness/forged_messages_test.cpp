// Another process posts and sends Kestrune's main window (and the controls
// that forward to it) random WM_ADDLOCK, WM_COMMAND, WM_HSCROLL,
// MM_MIXM_CONTROL_CHANGE, WM_TRAYICON, WM_DEVICECHANGE and WM_POWERBROADCAST
// messages, and WM_USER + 3 (once a request for a look, which no part of the
// program posts any more). Four locks are active at the start; forged clicks
// on the close button close some of them, forged WM_ADDLOCK bring them back.
//
// Left out, because they open a modal loop that would wait for a user: the
// tray icon's button-down notifications (the popup menu) and the About
// command. Left out because it ends the program: the Exit command. Left out
// because it legitimately changes a held value: WM_HSCROLL from the real
// volume slider. Everything else goes in, including clicks on the close
// button (a tab closes, its settings stay) and WM_ADDLOCK for present
// devices (a closed lock comes back with its kept settings).
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>
#include <dbt.h>
#include <stdint.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "tests/support/running_kestrune.h"
#include "tray/tray_icon.h"
#include "ui/controls.h"

namespace {

const int MESSAGE_COUNT = 10000;
const int CHECK_EVERY = 500;
const int SEND_TIMEOUT_MS = 5000;
const int RESTORE_TIMEOUT_MS = 3000;
const unsigned long long SEED = 4242;
// Handling what is still queued can take seconds: a double click on the
// icon shows or hides the window, most of a second each under Wine.
const int DRAIN_TIMEOUT_MS = 30000;
// The control ID of the notification that marks the end of the queue; the
// forged ones never carry it.
const DWORD MARKER_CONTROL_ID = 424242;

const LockSettings LOCKS[] = {
    {"Desk Microphone", true, 70, true, true},
    {"Headset Mic", true, 30, false, false},
    {"Line In", false, 55, true, false},
    {"Webcam Mic", true, 100, true, true},
};
const int LOCK_COUNT = sizeof LOCKS / sizeof LOCKS[0];

DWORD VolumeId(int device) {
    return 10 + device;
}
DWORD MuteId(int device) {
    return 20 + device;
}

struct Forged {
    HWND target;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

class ForgedMessages : public ::testing::Test {
  protected:
    void SetUp() override {
        SimReset();
        for (int i = 0; i < LOCK_COUNT; ++i) {
            SimAddDevice(LOCKS[i].deviceName.c_str());
            SimSetControlIds(i, VolumeId(i), MuteId(i));
        }
        ASSERT_TRUE(
            WriteFileBytes(install_.File("config.ini"),
                           ConfigText(std::vector<LockSettings>(LOCKS, LOCKS + LOCK_COUNT))));
    }

    // A random value, or one of the values that handlers look at.
    LPARAM SomeValue(Rng& rng) {
        const LPARAM edges[] = {0,
                                -1,
                                1,
                                LOCK_COUNT,
                                LOCK_COUNT - 1,
                                INT32_MAX,
                                INT32_MIN,
                                static_cast<LPARAM>(0xFFFFFFFFu)};
        if (rng.Chance(40))
            return edges[rng.Below(sizeof edges / sizeof edges[0])];
        return static_cast<LPARAM>(rng.Next());
    }

    // A control of the main window other than the slider, the window itself,
    // or nothing.
    LPARAM SomeSender(Rng& rng) {
        int id = 1 + rng.Below(IDC_CREDITS);
        if (id == IDC_VOLSLIDER || rng.Chance(10))
            return reinterpret_cast<LPARAM>(window_);
        if (rng.Chance(10))
            return 0;
        return reinterpret_cast<LPARAM>(controls_[id]);
    }

    Forged Make(Rng& rng) {
        Forged f = {window_, 0, 0, 0};
        switch (rng.Below(6)) {
        case 0:
            f.message = WM_ADDLOCK;
            f.wParam = rng.Chance(80) ? 0 : static_cast<WPARAM>(rng.Next());
            f.lParam = rng.Chance(50) ? rng.Below(LOCK_COUNT + 2) - 1 : SomeValue(rng);
            break;
        case 1: {
            f.message = WM_COMMAND;
            WORD id = static_cast<WORD>(rng.Chance(70) ? rng.Below(16) : rng.Next());
            WORD code = static_cast<WORD>(rng.Chance(60) ? BN_CLICKED : rng.Next());
            f.lParam = rng.Chance(25) ? 0 : SomeSender(rng);
            // As menu commands, the About box, Exit, the mute key's window
            // and the items that change held values on purpose are left
            // out (moved to ids no command has), and Show/Hide (slow under
            // Wine, as above) is made rare.
            if (f.lParam == 0 && id >= IDM_ABOUT && id <= IDM_NOTIFY)
                id = static_cast<WORD>(id + IDM_NOTIFY);
            if (f.lParam == 0 && id == IDM_SHOWHIDE && rng.Chance(80))
                id = 1;
            f.wParam = MAKEWPARAM(id, code);
            // Some go to the controls that forward to the main window.
            if (f.lParam != 0 && rng.Chance(30))
                f.target = controls_[rng.Chance(50) ? IDC_VOLGROUP : IDC_MUTEGROUP];
            break;
        }
        case 2:
            f.message = WM_HSCROLL;
            f.wParam = rng.Chance(60) ? MAKEWPARAM(rng.Below(9), rng.Below(200))
                                      : static_cast<WPARAM>(rng.Next());
            f.lParam = SomeSender(rng);
            if (rng.Chance(30))
                f.target = controls_[IDC_TABS];
            break;
        case 3: {
            f.message = MM_MIXM_CONTROL_CHANGE;
            int device = rng.Below(LOCK_COUNT);
            HMIXER own = mixers_[device];
            f.wParam = rng.Chance(70) && own ? reinterpret_cast<WPARAM>(own)
                                             : static_cast<WPARAM>(SomeValue(rng));
            int pick = rng.Below(3);
            f.lParam = pick == 0 ? VolumeId(device) : pick == 1 ? MuteId(device) : SomeValue(rng);
            if (static_cast<DWORD>(f.lParam) == MARKER_CONTROL_ID)
                f.lParam = VolumeId(device);
            break;
        }
        case 4: {
            // The device watch's messages: a notice, the old hint of a failed
            // call, a power event (a resume writes every held value again). Notices
            // whose lParam points to a record (bit 0x8000 of the event) are
            // left out: the system posts them to no other process.
            const UINT messages[] = {WM_DEVICECHANGE, WM_USER + 3, WM_POWERBROADCAST};
            f.message = messages[rng.Below(3)];
            const WPARAM events[] = {DBT_DEVNODES_CHANGED, PBT_APMRESUMEAUTOMATIC,
                                     PBT_APMRESUMESUSPEND, PBT_APMSUSPEND,
                                     PBT_APMPOWERSTATUSCHANGE};
            f.wParam = rng.Chance(80) ? events[rng.Below(sizeof events / sizeof events[0])]
                                      : static_cast<WPARAM>(rng.Next());
            if (f.message == WM_DEVICECHANGE)
                f.wParam &= ~static_cast<WPARAM>(0x8000);
            f.lParam = SomeValue(rng);
            break;
        }
        default: {
            f.message = WM_TRAYICON;
            const UINT events[] = {WM_MOUSEMOVE,   WM_LBUTTONUP,   WM_RBUTTONUP,
                                   WM_CONTEXTMENU, WM_MBUTTONDOWN, 0x405};
            UINT event = rng.Chance(80) ? events[rng.Below(sizeof events / sizeof events[0])]
                                        : static_cast<WORD>(rng.Next());
            // A double click shows or hides the window, which under Wine
            // takes most of a second: a few of them are enough.
            if (rng.Chance(2))
                event = WM_LBUTTONDBLCLK;
            else if (event == WM_LBUTTONDBLCLK)
                event = WM_MOUSEMOVE;
            // The popup menu is modal: no button-down for it.
            if (event == WM_LBUTTONDOWN || event == WM_RBUTTONDOWN)
                event = WM_MOUSEMOVE;
            f.wParam = rng.Chance(80) ? 1 : static_cast<WPARAM>(rng.Next());
            f.lParam = MAKELPARAM(event, rng.Below(65536));
            break;
        }
        }
        return f;
    }

    // Waits until every message posted so far has been handled. Sent
    // messages overtake posted ones, so no answer to a sent message can show
    // that; but the posted ones, whichever of the program's windows they went
    // to, wait in its one queue and are handled in the order they were
    // posted. So a marker is posted last: a mixer notification that names no
    // mixer, which the program only reports with a line on its output. Once
    // that line is out, the queue before it is empty.
    bool Drained() {
        if (!PostMessageA(window_, MM_MIXM_CONTROL_CHANGE, 0, MARKER_CONTROL_ID))
            return false;
        const std::string line =
            "Line state changed:  " + std::to_string(MARKER_CONTROL_ID) + "\r\n";
        size_t found = std::string::npos;
        if (!WaitUntil(
                [&] {
                    found = kestrune_.Output().find(line, markersSeenUpTo_);
                    return found != std::string::npos;
                },
                DRAIN_TIMEOUT_MS))
            return false;
        markersSeenUpTo_ = found + line.size();
        return true;
    }

    // At most one tab per device, "+" last, the welcome tab only alone, and
    // exactly the devices with a tab have an open mixer.
    void CheckInvariants(const char* when) {
        SCOPED_TRACE(when);
        ASSERT_TRUE(Drained()) << "the posted messages were not all handled";
        std::vector<LPARAM> tabs;
        ASSERT_TRUE(ReadTabDevices(kestrune_.Id(), window_, &tabs)) << "the tab strip was not read";
        ASSERT_GE(tabs.size(), 2u);
        EXPECT_EQ(tabs.back(), -1) << "\"+\" is not last";
        std::set<LPARAM> devices;
        for (size_t i = 0; i + 1 < tabs.size(); ++i) {
            if (tabs[i] == -1) {
                EXPECT_EQ(tabs.size(), 2u) << "a welcome tab beside lock tabs";
                continue;
            }
            EXPECT_GE(tabs[i], 0);
            EXPECT_LT(tabs[i], LOCK_COUNT);
            EXPECT_TRUE(devices.insert(tabs[i]).second) << "two tabs for device " << tabs[i];
        }
        for (int i = 0; i < LOCK_COUNT; ++i) {
            SimDeviceInfo info = {};
            SimGetDevice(i, &info);
            EXPECT_EQ(info.openHandles, devices.count(i) ? 1 : 0)
                << "device " << i << ": a lock tab and an open mixer go together";
        }
        finalTabs_ = devices;
    }

    InstallDir install_;
    KestruneProcess kestrune_;
    HWND window_ = nullptr;
    HWND controls_[IDC_CREDITS + 1] = {};
    HMIXER mixers_[SIM_MAX_DEVICES] = {};
    std::set<LPARAM> finalTabs_;
    // Where in the output the next drain looks for its marker's line.
    size_t markersSeenUpTo_ = 0;
};

} // namespace

TEST_F(ForgedMessages, RandomMessagesBreakNoInvariantAndChangeNoHeldValue) {
    window_ = StartAndAnswerBoxes(kestrune_, install_.Path(), 0, LOCK_COUNT);
    ASSERT_NE(window_, nullptr);
    for (int id = 1; id <= IDC_CREDITS; ++id)
        controls_[id] = FindControl(window_, id, nullptr);
    ASSERT_NE(controls_[IDC_CLOSETAB], nullptr);
    ASSERT_NE(controls_[IDC_VOLSLIDER], nullptr);
    CheckInvariants("after start");
    ASSERT_EQ(finalTabs_.size(), static_cast<size_t>(LOCK_COUNT));
    KestruneMixers(kestrune_.Id(), mixers_);

    Rng rng{SEED};
    int sent = 0, posted = 0, closeClicks = 0;
    for (int n = 1; n <= MESSAGE_COUNT && !HasFatalFailure(); ++n) {
        Forged f = Make(rng);
        if (f.message == WM_COMMAND && f.lParam && LOWORD(f.wParam) == IDC_CLOSETAB &&
            HIWORD(f.wParam) == BN_CLICKED)
            ++closeClicks;
        if (rng.Chance(50)) {
            ASSERT_TRUE(PostMessageA(f.target, f.message, f.wParam, f.lParam))
                << "message " << n << " could not be posted";
            ++posted;
        } else {
            DWORD_PTR answer = 0;
            ASSERT_TRUE(SendMessageTimeoutA(f.target, f.message, f.wParam, f.lParam,
                                            SMTO_ABORTIFHUNG, SEND_TIMEOUT_MS, &answer))
                << "message " << n << " (" << f.message << ", " << f.wParam << ", " << f.lParam
                << ") was not answered";
            ++sent;
        }
        if (n % CHECK_EVERY == 0) {
            DWORD ended = 0;
            ASSERT_FALSE(kestrune_.WaitForExit(0, &ended))
                << "Kestrune ended with status " << ended << " after message " << n;
            CheckInvariants(("after message " + std::to_string(n)).c_str());
            // Mixer handles change when a lock comes back.
            KestruneMixers(kestrune_.Id(), mixers_);
        }
    }
    printf("%d sent, %d posted, %d clicks on the close button; %zu locks left\n", sent, posted,
           closeClicks, finalTabs_.size());

    // The locks that are left still hold their values against other programs.
    OutsideProgram other(SIM_LINE_ID);
    for (LPARAM device : finalTabs_) {
        const LockSettings& lock = LOCKS[device];
        SCOPED_TRACE("device " + std::to_string(device));
        if (lock.volEnabled) {
            DWORD held = SimGetVolume(static_cast<int>(device));
            ASSERT_EQ(other.SetVolume(static_cast<int>(device), held > 30000 ? 1000 : 60000),
                      MMSYSERR_NOERROR);
            EXPECT_TRUE(WaitUntil([&] { return SimGetVolume(static_cast<int>(device)) == held; },
                                  RESTORE_TIMEOUT_MS))
                << "volume not restored to " << held;
        }
        if (lock.muteEnabled) {
            ASSERT_EQ(other.SetMute(static_cast<int>(device), lock.mute ? 0 : 1), MMSYSERR_NOERROR);
            EXPECT_TRUE(
                WaitUntil([&] { return (SimGetMute(static_cast<int>(device)) != 0) == lock.mute; },
                          RESTORE_TIMEOUT_MS))
                << "mute not restored";
        }
    }

    DWORD status = 99;
    ASSERT_TRUE(kestrune_.CloseAndWait(window_, &status)) << "did not end after WM_CLOSE";
    EXPECT_EQ(status, 0u);
    // Saved: exactly the locks with a tab, each with the values it was loaded with.
    std::vector<SavedLock> saved = ReadSavedLocks(install_.File("config.ini"));
    std::vector<std::string> expectedNames, savedNames;
    for (LPARAM device : finalTabs_)
        expectedNames.push_back(LOCKS[device].deviceName);
    for (const SavedLock& lock : saved) {
        savedNames.push_back(lock.deviceName);
        for (const LockSettings& configured : LOCKS) {
            if (configured.deviceName != lock.deviceName)
                continue;
            SCOPED_TRACE(configured.deviceName);
            EXPECT_EQ(lock.volEnabled, configured.volEnabled ? "true" : "false");
            EXPECT_EQ(lock.volume, std::to_string(configured.volume));
            EXPECT_EQ(lock.muteEnabled, configured.muteEnabled ? "true" : "false");
            EXPECT_EQ(lock.mute, configured.mute ? "true" : "false");
        }
    }
    EXPECT_EQ(savedNames, expectedNames);
}
