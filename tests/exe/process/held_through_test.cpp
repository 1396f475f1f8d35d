// The real Kestrune.exe keeps holding its locks through what would make it
// let go: another program that keeps posting to its window (in the main loop
// and while a box or the tray menu runs its own loop), a wake from sleep that
// the system announces twice and after which a driver resets a level late,
// and a device that is listed but whose open fails as a gone device's would.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "core/device_lock.h"
#include "sim/sim_mixer.h"
#include "tests/support/config_text.h"
#include "tests/support/file_bytes.h"
#include "tests/support/kestrune_process.h"
#include "tests/support/message_boxes.h"
#include "tests/support/message_stream.h"
#include "tests/support/mixer_tool.h"
#include "tests/support/sim_devices.h"
#include "tests/support/sim_log.h"
#include "tray/tray_icon.h"
#include "ui/controls.h"
#include "ui/device_watch.h"

namespace {

const int STEP_TIMEOUT_MS = 5000;
const char DESK_MIC[] = "Desk Microphone";
const char HEADSET_MIC[] = "USB Headset Mic";

class HeldThrough : public ::testing::Test {
  protected:
    void SetUp() override { SimReset(); }
    void TearDown() override {
        if (window_ && IsWindow(window_)) {
            DWORD status = 99;
            EXPECT_TRUE(kestrune_.CloseAndWait(window_, &status)) << "did not end";
            EXPECT_EQ(status, 0u);
        }
    }

    // Kestrune with the locks of the text, its load over.
    void Start(const std::string& config, const std::string& arguments = "") {
        ASSERT_TRUE(WriteFileBytes(install_.File("config.ini"), config));
        ASSERT_TRUE(kestrune_.Start(install_.Path(), SW_SHOWNORMAL, arguments));
        window_ = kestrune_.WaitForMainWindow(START_TIMEOUT_MS, !arguments.empty());
        ASSERT_NE(window_, nullptr);
        ASSERT_TRUE(LoopPassesGoneBy(window_));
    }

    InstallDir install_;
    KestruneProcess kestrune_;
    HWND window_ = nullptr;
};

// Messages posted to the window without pause, faster than Kestrune takes
// them, so that its queue is never empty: mixer notifications that belong to
// no lock (each costs Kestrune a diagnostic line, more than its post costs
// the sender). A silent unmute of the held microphone is undone while the
// stream goes on, in the main loop and in the loops of a box and of the tray
// menu.
TEST_F(HeldThrough, AMessageStreamToTheWindow) {
    SimAddDevice(DESK_MIC);
    Start(ConfigText({{DESK_MIC, false, 0, true, true}}));
    ASSERT_TRUE(WaitUntil([] { return SimGetMute(0) != 0; }, STEP_TIMEOUT_MS));
    const struct {
        const char* where;
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        const char* className;
    } loops[] = {
        {"the main loop", WM_NULL, 0, 0, nullptr},
        {"the About box", WM_COMMAND, IDM_ABOUT, 0, MESSAGE_BOX_CLASS},
        {"the tray menu", WM_TRAYICON, TRAY_ICON_ID, WM_RBUTTONDOWN, MENU_CLASS},
    };
    const int PER_SECOND = 10000, BACKLOG = 10000;
    const DWORD STREAM_MS = 2000, UNMUTED_AFTER_MS = 500;
    // The poll's pace is 15 ms; a loaded machine adds delays of its own, a
    // poll held off by the queue waits for the stream's end.
    const DWORD UNDONE_WITHIN_MS = 500;
    for (const auto& loop : loops) {
        SCOPED_TRACE(loop.where);
        PostMessageA(window_, loop.message, loop.wParam, loop.lParam);
        HWND modal = nullptr;
        if (loop.className) {
            modal = WaitForTopWindow(kestrune_.Id(), loop.className, STEP_TIMEOUT_MS);
            ASSERT_NE(modal, nullptr) << "it did not open";
        }
        DWORD restoredAfter = 0;
        bool stillStreaming = false;
        {
            MessageStream stream(window_, PER_SECOND, STREAM_MS, BACKLOG, MM_MIXM_CONTROL_CHANGE);
            Sleep(UNMUTED_AFTER_MS);
            SimSetMute(0, 0);
            DWORD unmuted = GetTickCount();
            WaitUntil([] { return SimGetMute(0) != 0; }, STREAM_MS);
            restoredAfter = GetTickCount() - unmuted;
            stillStreaming = !stream.Over() && SimGetMute(0) != 0;
            stream.Stop();
            printf("%s: unmute undone after %lu ms, %.0f messages a second posted\n", loop.where,
                   restoredAfter, stream.Rate());
        }
        EXPECT_TRUE(stillStreaming) << "the unmute stayed while the stream went on";
        EXPECT_LE(restoredAfter, UNDONE_WITHIN_MS);
        // What the stream left queued is taken before the loop ends.
        if (modal) {
            if (loop.className == MENU_CLASS)
                PostMessageA(modal, WM_KEYDOWN, VK_ESCAPE, 0);
            else
                AnswerMessageBox(modal);
            ASSERT_TRUE(WaitUntil([&] { return !IsWindowVisible(modal); }, 3 * STEP_TIMEOUT_MS))
                << "it did not close";
        }
        ASSERT_TRUE(WaitUntil([] { return SimGetMute(0) != 0; }, STEP_TIMEOUT_MS));
    }
}

// The system announces a wake twice, and a driver resets a level without a
// notice a moment after: one look and one write at the wake, and the level
// set back a few seconds later.
TEST_F(HeldThrough, AWakeAndADriverThatResetsLate) {
    SimAddDevice(DESK_MIC);
    SimAddDevice(HEADSET_MIC);
    Start(ConfigText({{DESK_MIC, true, 40, false, false}}));
    ASSERT_TRUE(WaitUntil([] { return SimGetVolume(0) == LevelOf(40); }, STEP_TIMEOUT_MS));
    ASSERT_TRUE(LoopPassesGoneBy(window_));

    unsigned long long mark = SimLogEnd();
    // Every level reset, then the automatic resume; the one the user sees
    // follows.
    ASSERT_EQ(RunMixerTool("resume 65535").status, 0u);
    DWORD woke = GetTickCount();
    PostMessageA(window_, WM_POWERBROADCAST, PBT_APMRESUMESUSPEND, 0);
    EXPECT_TRUE(WaitUntil([] { return SimGetVolume(0) == LevelOf(40); }, STEP_TIMEOUT_MS))
        << "not written at the wake";
    Sleep(500);
    ASSERT_TRUE(LoopPassesGoneBy(window_));
    EXPECT_EQ(CallsSince(mark, kestrune_.Id(), SIM_CALL_GET_LINE_INFO), 2)
        << "one look: each name read once";
    EXPECT_EQ(CallsSince(mark, kestrune_.Id(), SIM_CALL_SET_CONTROL_DETAILS), 1)
        << "one write of the volume";

    // The driver is not done yet: the level goes back to full, silently.
    SimSetVolume(0, 65535);
    EXPECT_TRUE(
        WaitUntil([] { return SimGetVolume(0) == LevelOf(40); }, WAKE_REWRITE_MS + STEP_TIMEOUT_MS))
        << "the level the driver reset late stayed";
    printf("written again %lu ms after the wake\n", GetTickCount() - woke);
    EXPECT_EQ(SimGetVolume(1), 65535u) << "a device without a lock was written";
}

// The headset is plugged in, listed with its name, but its open fails as a
// gone device's would (its driver still settling): its page says that it
// does not answer, not that it is unplugged, and it is held once it answers,
// with no further notice from the system.
TEST_F(HeldThrough, AListedDeviceWhoseOpenFails) {
    SimAddDevice(DESK_MIC);
    // In the tray, the lock waits for its device without a box.
    Start(ConfigText({{HEADSET_MIC, true, 60, true, true}}), "/tray");
    HWND notice = FindControl(window_, IDC_NOTCONNECTED);
    ASSERT_NE(notice, nullptr);
    for (MMRESULT code : {MMSYSERR_NODRIVER, MMSYSERR_BADDEVICEID, MMSYSERR_INVALHANDLE}) {
        SCOPED_TRACE(code);
        ASSERT_EQ(SimInsertDeviceWithVolume(1, HEADSET_MIC, 65535), 1);
        SimSetFault(1, SIM_FAULT_OPEN, code);
        SimAnnounceDeviceChange();
        char text[128] = "";
        EXPECT_TRUE(WaitUntil(
            [&] {
                GetWindowTextA(notice, text, sizeof text);
                return std::string(text) ==
                       "Device does not answer yet: the\nlock holds once it does.";
            },
            STEP_TIMEOUT_MS))
            << "the page says: " << text;

        Sleep(DEVICE_RECHECK_MS);
        TimeUntilHeld untilHeld;
        SimSetFault(1, SIM_FAULT_OPEN, 0);
        EXPECT_TRUE(WaitUntil([&] { return untilHeld.Seen(HeldAt(1, 60, true)); },
                              DEVICE_RETRY_MS + STEP_TIMEOUT_MS))
            << "not tried again";
        untilHeld.Report("the device answered");

        // Unplugged again, for the next code.
        ASSERT_EQ(RunMixerTool("unplug 1").status, 0u);
        ASSERT_TRUE(WaitUntil([] { return SimOrphanHandles() == 0; }, STEP_TIMEOUT_MS));
    }
}

} // namespace
