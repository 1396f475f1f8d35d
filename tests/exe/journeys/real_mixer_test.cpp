// One journey against Wine's own winmm instead of the simulated mixer, on a
// PulseAudio server with a null source (real_mixer_test.sh starts it). This
// program and Kestrune.exe run from a folder without the test winmm.dll, so
// both talk to the real mixer, and this process is the "other program".
//
// What Wine's mixer lacks, compared with a Windows one, and so what this
// journey cannot ask for:
// - it sends no MM_MIXM_CONTROL_CHANGE at all, so a volume changed by another
//   program is not put back (only the mute poll of the main loop holds);
// - it answers the component-type line query with error 10, so the devices'
//   names come back empty;
// - a level written as 45943 reads back as 45942 (it rounds through its own
//   scale), which still reads as 70 %;
// - as seen here, it keeps the mixer values of each process apart: a level
//   that one process writes is not what another reads, so "another program"
//   cannot change the device that Kestrune holds.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>
#include <mmsystem.h>

#include <stdio.h>

#include <string>

// For the wave-in line's ID alone, which Wine reports as the simulated
// mixer does; none of the simulated mixer's functions is linked here.
#include "sim/sim_mixer.h"
#include "tests/support/kestrune_windows.h"
#include "tests/support/outside_program.h"

namespace {

const int SLIDER_TARGET = 70;
const int DRAG_TOLERANCE = 3;
// The device whose lock the journey takes.
const int DEVICE = 0;

} // namespace

// Lines the program writes when a mixer call fails after the device listing.
bool HasMixerErrors(const std::string& output) {
    return output.find("Failed to open mixer") != std::string::npos ||
           output.find("Error #") != std::string::npos;
}

TEST(RealMixerJourney, ListsTheDevicesAndALockWritesAndReadsTheRealMixer) {
    WineDrawnFrames frames;
    UINT devices = waveInGetNumDevs();
    ASSERT_GE(devices, 1u) << "Wine's mixer reports no capture device";
    // This process's own handle on the device, as another program's.
    OutsideProgram other(SIM_LINE_ID);
    ASSERT_EQ(other.Open(DEVICE), MMSYSERR_NOERROR);
    ASSERT_EQ(other.SetMute(DEVICE, 0), MMSYSERR_NOERROR);
    ASSERT_EQ(other.SetVolume(DEVICE, 20000), MMSYSERR_NOERROR);
    auto read = [&](DWORD controlType) {
        DWORD value = 0;
        other.Get(DEVICE, controlType, &value);
        return value;
    };

    InstallDir install;
    std::string config = install.File("config.ini");
    {
        KestruneProcess kestrune;
        ASSERT_TRUE(kestrune.Start(install.Path()));
        HWND window = kestrune.WaitForMainWindow(START_TIMEOUT_MS);
        ASSERT_NE(window, nullptr);
        MainControls main = FindMainControls(window);
        ASSERT_TRUE(WaitUntil([&] { return FileExists(config); }));

        // Every device is listed, in order (with an empty name here).
        std::string listing = kestrune.Output();
        ASSERT_EQ(listing.rfind("Enumerating input devices...\r\n", 0), 0u) << listing;
        for (UINT i = 0; i < devices; ++i)
            EXPECT_NE(listing.find("\r\n " + std::to_string(i) + ") "), std::string::npos)
                << "device " << i << " not listed:\n"
                << listing;

        // A lock on the first device, through "+", the list and OK: its mixer
        // opens and both controls are found.
        std::string failure;
        ASSERT_TRUE(AddLockWithThePicker(main, kestrune.Id(), DEVICE, &failure)) << failure;
        ASSERT_TRUE(WaitUntil(
            [&] { return TabCount(main.tabs) == 2 && IsWindowVisible(main.volumeGroup); }));

        // Volume held at about 70 %, the device muted from the page.
        ClickControl(main.volumeLock);
        ASSERT_TRUE(WaitUntil([&] { return IsChecked(main.volumeLock); }));
        DragSliderTo(main, SLIDER_TARGET);
        int held = static_cast<int>(SendMessageA(main.slider, TBM_GETPOS, 0, 0));
        EXPECT_NEAR(held, SLIDER_TARGET, DRAG_TOLERANCE);
        ClickControl(main.muteLock);
        ASSERT_TRUE(WaitUntil([&] { return IsChecked(main.muteLock); }));
        ClickControl(main.muted);
        ASSERT_TRUE(WaitUntil([&] { return IsChecked(main.muted); }));
        Sleep(500);
        std::string afterWrites = kestrune.Output().substr(listing.size());
        EXPECT_FALSE(HasMixerErrors(afterWrites)) << afterWrites;

        // Both locks off, the tab closed and the device added again: the page
        // now shows what the real mixer reads back for the device.
        ClickControl(main.muteLock);
        ClickControl(main.volumeLock);
        ASSERT_TRUE(
            WaitUntil([&] { return !IsChecked(main.volumeLock) && !IsChecked(main.muteLock); }));
        ClickControl(main.closeTab);
        ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(main.welcome); }));
        ASSERT_TRUE(AddLockWithThePicker(main, kestrune.Id(), DEVICE, &failure)) << failure;
        ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(main.volumeGroup); }));
        // Unlocked, so the page reads the device rather than the held values.
        EXPECT_FALSE(IsChecked(main.volumeLock));
        EXPECT_FALSE(IsWindowEnabled(main.slider));
        EXPECT_FALSE(IsWindowEnabled(main.muted));
        EXPECT_EQ(WindowText(main.volumeValue), std::to_string(held)) << "volume read back";
        EXPECT_EQ(SendMessageA(main.slider, TBM_GETPOS, 0, 0), held);
        EXPECT_TRUE(IsChecked(main.muted)) << "mute read back";
        std::string all = kestrune.Output();
        EXPECT_FALSE(HasMixerErrors(all.substr(listing.size()))) << all;

        // Another program's change: a Wine mixer that keeps each process's
        // values apart leaves this process reading about its own 20000, not
        // the level of about 45943 that Kestrune wrote; then another program
        // cannot reach the device that Kestrune holds. Where it can, the held
        // mute must come back.
        DWORD seen = read(MIXERCONTROL_CONTROLTYPE_VOLUME);
        printf("note: the other program reads level %lu and mute %lu\n",
               static_cast<unsigned long>(seen),
               static_cast<unsigned long>(read(MIXERCONTROL_CONTROLTYPE_MUTE)));
        if (seen < (20000u + 45943u) / 2) {
            printf("note: Wine's mixer keeps mixer values per process; the hold against "
                   "another program's change cannot be seen here\n");
        } else {
            ClickControl(main.muteLock);
            ASSERT_TRUE(WaitUntil([&] { return IsChecked(main.muteLock); }));
            ASSERT_EQ(other.SetMute(DEVICE, 0), MMSYSERR_NOERROR);
            EXPECT_TRUE(WaitUntil([&] { return read(MIXERCONTROL_CONTROLTYPE_MUTE) != 0; }))
                << "the unmute was not undone";
        }

        ClickAt({ScreenRectOf(window).right - 20, CentreOf(TabScreenRect(main.tabs, 0)).y});
        // The click gives the window the keyboard once Kestrune has handled it.
        ASSERT_TRUE(WaitUntil([&] { return GetForegroundWindow() == window; }));
        PressChord({VK_MENU}, VK_F4);
        DWORD status = 99;
        ASSERT_TRUE(kestrune.WaitForExit(EXIT_TIMEOUT_MS, &status)) << "Alt+F4 did not end it";
        EXPECT_EQ(status, 0u);
        std::string saved = ReadFileBytes(config);
        EXPECT_NE(saved.find("configuredLocks=1\r\n"), std::string::npos) << saved;
        EXPECT_NE(saved.find("\r\nvolume=" + std::to_string(held) + "\r\n"), std::string::npos)
            << saved;
    }
}
