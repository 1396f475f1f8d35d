// Another program that changes capture devices through the ordinary mixer
// calls, as a conferencing program or a driver's panel would: its changes
// are logged and notify every handle open on the device. It talks to the
// winmm that the test program links, the simulated one or the system's own,
// and links none itself.
#pragma once

#include <windows.h>
#include <mmsystem.h>

#include <vector>

class OutsideProgram {
  public:
    // lineId: the line whose controls it changes, the wave-in destination.
    explicit OutsideProgram(DWORD lineId);
    ~OutsideProgram();
    OutsideProgram(const OutsideProgram&) = delete;
    OutsideProgram& operator=(const OutsideProgram&) = delete;

    // Opens the mixer of wave-in device `device` unless it is open already.
    // It stays open: a program that changes levels often keeps it.
    MMRESULT Open(int device);

    // Sets or reads the control of the type (MIXERCONTROL_CONTROLTYPE_VOLUME,
    // _MUTE) of the device, opening its mixer first when needed. A failed
    // read gives 0.
    MMRESULT Set(int device, DWORD controlType, DWORD value);
    MMRESULT Get(int device, DWORD controlType, DWORD* value);
    MMRESULT SetVolume(int device, DWORD level);
    MMRESULT SetMute(int device, DWORD value);

    // Closes every mixer it has open; the next call opens again.
    void CloseAll();

  private:
    MMRESULT FindControl(int device, DWORD controlType, DWORD* controlId);

    DWORD lineId_;
    std::vector<HMIXER> handles_; // by device index, null where not open
};
