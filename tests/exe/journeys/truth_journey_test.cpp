// Journeys through what the real Kestrune.exe says of a device that does not
// do what it is told: one that refuses the held mute (its own button wins),
// one that is plugged in but does not answer, one whose volume moves in
// steps, and a lock that mutes its device at start. What the tray's tip and
// icon, the page, the balloons and the output say must be what the device
// does.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "sim/sim_mixer.h"
#include "tests/support/kestrune_windows.h"
#include "tests/support/sim_log.h"
#include "tests/support/tray_view.h"

namespace {

const char DESK_MIC[] = "Desk Microphone";
const char NONE_YET[] = "Undone: none yet";
const char NOTIFY_LINE[] = "notify=true";
// A refusal is tried again once a second: long enough for a few tries.
const int REFUSING_MS = 3500;
// The least time between two tries, the timer's slack allowed for.
const long long RETRY_GAP_MS = 950;
// How long a lock that has done its work is watched for more.
const int QUIET_MS = 1500;
// How long a balloon that must not come is looked for.
const int NO_BALLOON_MS = 2000;

// How many times a text occurs in another.
int Occurrences(const std::string& text, const std::string& part) {
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

std::string TextOf(HWND control) {
    char text[256] = "";
    SendMessageA(control, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
    return text;
}

class TruthJourney : public ::testing::Test {
  protected:
    void SetUp() override {
        SimReset();
        SimAddDevice(DESK_MIC);
    }
    void TearDown() override {
        if (window_ && IsWindow(window_)) {
            DWORD status = 99;
            EXPECT_TRUE(kestrune_.CloseAndWait(window_, &status));
            EXPECT_EQ(status, 0u);
        }
    }
    void Start(const std::string& config) {
        ASSERT_TRUE(WriteFileBytes(install_.File("config.ini"), config));
        ASSERT_TRUE(kestrune_.Start(install_.Path()));
        window_ = kestrune_.WaitForMainWindow(START_TIMEOUT_MS);
        ASSERT_NE(window_, nullptr);
        ASSERT_TRUE(WaitUntil([&] { return IconInTray(window_); }));
        ASSERT_TRUE(LoopPassesGoneBy(window_));
    }
    // The page's "Undone:" line, and the note that takes its place.
    std::string Undone() { return TextOf(FindControl(window_, IDC_UNDONE)); }
    bool UndoneShown() { return IsWindowVisible(FindControl(window_, IDC_UNDONE)) != FALSE; }
    std::string Note() { return TextOf(FindControl(window_, IDC_NOTCONNECTED)); }
    bool NoteShown() { return IsWindowVisible(FindControl(window_, IDC_NOTCONNECTED)) != FALSE; }
    // Kestrune's writes to one of the device's controls since a mark.
    std::vector<SimEvent> WritesSince(unsigned long long mark, bool mute) {
        SimDeviceInfo info = {};
        SimGetDevice(0, &info);
        std::vector<SimEvent> writes;
        for (const SimEvent& event : SimWritesSince(mark, kestrune_.Id()))
            if (event.device == 0 && event.control == (mute ? info.muteId : info.volumeId))
                writes.push_back(event);
        return writes;
    }
    // Whether any balloon comes within the bound.
    bool AnyBalloonWithin(BalloonWatch& balloons, int timeoutMs) {
        return WaitUntil(
            [&] {
                balloons.Look();
                return !balloons.Texts().empty();
            },
            timeoutMs);
    }

    InstallDir install_;
    KestruneProcess kestrune_;
    HWND window_ = nullptr;
};

// The microphone is held muted; its own mute button then wins over every
// write, and it stays live. Kestrune says so once (output, balloon), counts
// nothing as undone, shows the refusal on the tip and the page, keeps the
// plain icon, tries again once a second, and holds it again once the button
// lets go, still without a count.
TEST_F(TruthJourney, ADeviceThatRefusesTheHeldMute) {
    Start(WithDefaultLine(ConfigText({{DESK_MIC, false, 0, true, true}}), NOTIFY_LINE));
    ASSERT_TRUE(WaitUntil([] { return SimGetMute(0) != 0; }));
    EXPECT_EQ(TipUntil("Kestrune\nDesk Microphone: muted"), "Kestrune\nDesk Microphone: muted");
    EXPECT_TRUE(WaitUntil([] { return TrayShowsMutedIcon(true); }));
    BalloonWatch balloons;
    unsigned long long pressed = SimLogEnd();

    // The button: the device unmutes by itself, and keeps its own state.
    SimSetKeep(0, SIM_KEEP_MUTE);
    SimSetMute(0, 0);
    const char refusal[] = "Desk Microphone does not take the mute: it stays unmuted";
    EXPECT_TRUE(balloons.WaitFor(refusal, REACT_TIMEOUT_MS));
    EXPECT_EQ(TipUntil("Kestrune\nDesk Microphone: muted (device refuses)"),
              "Kestrune\nDesk Microphone: muted (device refuses)");
    EXPECT_TRUE(WaitUntil([] { return TrayShowsMutedIcon(false); })) << "shows muted, is live";
    EXPECT_TRUE(WaitUntil([&] { return NoteShown(); }));
    EXPECT_EQ(Note(), "The device does not take the held mute: it stays unmuted.");
    EXPECT_FALSE(UndoneShown());
    Sleep(REFUSING_MS);
    EXPECT_EQ(SimGetMute(0), 0u);
    // Once a second, not at every pass; told once for the whole run.
    std::vector<SimEvent> tries = WritesSince(pressed, true);
    EXPECT_GE(tries.size(), 2u);
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    for (size_t i = 1; i < tries.size(); ++i)
        EXPECT_GE((tries[i].time - tries[i - 1].time) * 1000 / frequency.QuadPart, RETRY_GAP_MS)
            << "try " << i << " of " << tries.size();
    std::string output = kestrune_.Output();
    EXPECT_EQ(Occurrences(output, std::string(refusal) + "\r\n"), 1) << output;
    balloons.Look();
    EXPECT_EQ(balloons.Texts(), std::vector<std::string>{refusal});
    EXPECT_EQ(Undone(), NONE_YET);

    // The button lets go: the next try takes, and nothing was undone.
    SimSetKeep(0, 0);
    EXPECT_TRUE(WaitUntil([] { return SimGetMute(0) != 0; }));
    EXPECT_EQ(TipUntil("Kestrune\nDesk Microphone: muted"), "Kestrune\nDesk Microphone: muted");
    EXPECT_TRUE(WaitUntil([] { return TrayShowsMutedIcon(true); }));
    EXPECT_TRUE(WaitUntil([&] { return UndoneShown() && !NoteShown(); }));
    EXPECT_EQ(Undone(), NONE_YET);
}

// Plugged in, but its mixer does not open: the tip says that it does not
// answer, not that it is muted, and the icon is the plain one, until it
// answers and is held.
TEST_F(TruthJourney, AConnectedDeviceThatDoesNotAnswer) {
    SimSetFault(0, SIM_FAULT_OPEN, MMSYSERR_ERROR);
    Start(ConfigText({{DESK_MIC, true, 60, true, true}}));
    EXPECT_EQ(TipUntil("Kestrune\nDesk Microphone: does not answer"),
              "Kestrune\nDesk Microphone: does not answer");
    EXPECT_TRUE(WaitUntil([] { return TrayShowsMutedIcon(false); }));
    EXPECT_EQ(Note(), "Device does not answer yet: the\nlock holds once it does.");
    EXPECT_EQ(SimGetMute(0), 0u);

    SimSetFault(0, SIM_FAULT_OPEN, 0);
    EXPECT_TRUE(WaitUntil([] { return SimGetMute(0) != 0; }, START_TIMEOUT_MS));
    EXPECT_EQ(TipUntil("Kestrune\nDesk Microphone: 60 %, muted"),
              "Kestrune\nDesk Microphone: 60 %, muted");
    EXPECT_TRUE(WaitUntil([] { return TrayShowsMutedIcon(true); }));
}

// A volume that moves in ten steps cannot read 60 %: the lock writes it,
// the device goes to its nearest step (56 %), once more to see it land there
// again, and that is held without a fight: no more writes, a few lines of
// output, nothing counted. Another
// program's change is then undone with one write and counted once. The
// device starts away from that step.
TEST_F(TruthJourney, AVolumeInStepsIsHeldWithoutAFight) {
    const DWORD NEAREST = 36408; // 5 of 9 steps: 55.6 %
    SimSetSteps(0, 10);
    unsigned long long start = SimLogEnd();
    Start(ConfigText({{DESK_MIC, true, 60, false, false}}));
    ASSERT_TRUE(WaitUntil([] { return SimGetVolume(0) == NEAREST; }));
    Sleep(QUIET_MS);
    EXPECT_EQ(WritesSince(start, false).size(), 2u);
    EXPECT_EQ(SimGetVolume(0), NEAREST);
    std::string output = kestrune_.Output();
    EXPECT_LE(Occurrences(output, "Volume state changed!"), 3) << output;
    EXPECT_EQ(Undone(), NONE_YET);
    EXPECT_EQ(TipUntil("Kestrune\nDesk Microphone: 60 %"), "Kestrune\nDesk Microphone: 60 %");

    ASSERT_EQ(RunMixerTool("set 0 volume 65535").status, 0u);
    EXPECT_TRUE(WaitUntil([&] { return Undone().rfind("Undone: 1 change, last at ", 0) == 0; }))
        << Undone();
    Sleep(QUIET_MS);
    EXPECT_EQ(SimGetVolume(0), NEAREST);
    EXPECT_EQ(WritesSince(start, false).size(), 3u);
    EXPECT_EQ(Undone().rfind("Undone: 1 change, last at ", 0), 0u) << Undone();
    EXPECT_LE(Occurrences(kestrune_.Output(), "Volume state changed!"), 5) << kestrune_.Output();
}

// A mute lock that starts on a device in the other state mutes it with its
// first write: that is no change of anyone's. Nothing is counted and no
// balloon comes, though balloons are on; another program's unmute after it
// is counted and told.
TEST_F(TruthJourney, AMuteLocksFirstWriteAtStartIsNotUndone) {
    BalloonWatch balloons;
    Start(WithDefaultLine(ConfigText({{DESK_MIC, false, 0, true, true}}), NOTIFY_LINE));
    ASSERT_TRUE(WaitUntil([] { return SimGetMute(0) != 0; }));
    EXPECT_FALSE(AnyBalloonWithin(balloons, NO_BALLOON_MS)) << balloons.Texts()[0];
    EXPECT_EQ(Undone(), NONE_YET);

    ASSERT_EQ(RunMixerTool("set 0 mute 0").status, 0u);
    EXPECT_TRUE(balloons.WaitFor("Desk Microphone was unmuted; muted again", REACT_TIMEOUT_MS));
    EXPECT_EQ(Undone().rfind("Undone: 1 change, last at ", 0), 0u) << Undone();
    EXPECT_NE(SimGetMute(0), 0u);
}

} // namespace
