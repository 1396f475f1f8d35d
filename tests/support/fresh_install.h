// A journey's ground: the simulated mixer reset, a fresh install folder with
// its config path, Wine's own window frames, and Kestrune started there.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "sim/sim_mixer.h"
#include "tests/support/kestrune_windows.h"

class FreshInstall : public ::testing::Test {
  protected:
    void SetUp() override { SimReset(); }

    // Starts Kestrune in the folder with the given arguments and waits for
    // its main window (made, not shown, when there are arguments, which may
    // start it in the tray); null on failure.
    HWND Start(KestruneProcess& kestrune, const std::string& arguments = "") {
        if (!kestrune.Start(install_.Path(), SW_SHOWNORMAL, arguments))
            return nullptr;
        return kestrune.WaitForMainWindow(START_TIMEOUT_MS, !arguments.empty());
    }

    WineDrawnFrames frames_;
    InstallDir install_;
    const std::string config_ = install_.File("config.ini");
};
